#pragma once
// The server's state in words, with its port: stopped, running with nobody admitted, or serving.
// The connect window's top line and the name a screen reader gives the device picture in the main
// window are this one text.
#include <string>

#include "platform/network.h"
#include "server/access_settings.h"

namespace tv {

// `port` is the port the server really listens on; it is not shown while the server is stopped.
[[nodiscard]] std::string ServerStateText(bool running, int port, bool anyoneAdmitted);

// The text for the program as it stands: ServerRunning, the port the server listens on, and
// whether the settings admit anyone at all.
[[nodiscard]] std::string CurrentServerStateText(AccessSettings& settings, Network& network);

}  // namespace tv
