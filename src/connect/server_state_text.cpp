/*
 * Builds the server's state sentence from whether it runs, its port and whether anyone is
 * admitted; the current form reads these from the program, the network and the access settings.
 */
#include "connect/server_state_text.h"

#include "connect/connect_texts.h"
#include "server/admission.h"
#include "shared/program_state.h"

namespace tv {

std::string ServerStateText(bool running, int port, bool anyoneAdmitted) {
  if (!running) return std::string(connect_texts::kServerStopped);
  std::string text(connect_texts::kServerRunningBefore);
  text += std::to_string(port);
  text += anyoneAdmitted ? connect_texts::kServerServingAfter : connect_texts::kServerNobodyAfter;
  return text;
}

std::string CurrentServerStateText(AccessSettings& settings, Network& network) {
  const bool running = ServerRunning.load() != 0;
  // A stopped server needs neither its port nor the settings.
  if (!running) return ServerStateText(false, 0, false);
  return ServerStateText(true, network.ServerPort(), AdmitsAnyone(ReadAdmissionInputs(settings)));
}

}  // namespace tv
