#include "connect/server_state_text.h"

#include "connect/connect_texts.h"

namespace tv {

std::string ServerStateText(bool running, int port, bool anyoneAdmitted) {
  if (!running) return std::string(connect_texts::kServerStopped);
  std::string text(connect_texts::kServerRunningBefore);
  text += std::to_string(port);
  text += anyoneAdmitted ? connect_texts::kServerServingAfter : connect_texts::kServerNobodyAfter;
  return text;
}

}  // namespace tv
