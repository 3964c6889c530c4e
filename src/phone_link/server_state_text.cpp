/*
 * Builds the server's state sentence from the phone texts: the stopped text, or the port between a
 * before text and a serving or nobody-admitted ending.
 */
#include "phone_link/server_state_text.h"

#include "phone_link/phone_texts.h"

namespace tv {

std::string ServerStateText(bool running, int port, bool anyoneAdmitted) {
  if (!running) return std::string(phone_texts::kServerStopped);
  std::string text(phone_texts::kServerRunningBefore);
  text += std::to_string(port);
  text += anyoneAdmitted ? phone_texts::kServerServingAfter : phone_texts::kServerNobodyAfter;
  return text;
}

}  // namespace tv
