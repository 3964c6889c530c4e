#pragma once
// The window's top line: whether the server runs, on which port, and whether it lets anyone in.
#include <string>

namespace tv {

// `port` is the port the server really listens on; it is not shown while the server is stopped.
[[nodiscard]] std::string ServerStateText(bool running, int port, bool anyoneAdmitted);

}  // namespace tv
