// The floor of what Wine allows for a press: a minimal single-threaded blocking Winsock server
// that answers every request with the same bytes as the program's "/host" frame for an allowed
// client (built from the program's own head and document) and closes the connection; for the
// press, "/host?m=pp", it first presses the play/pause key once (down and up in one SendInput, as
// the program's keys port does).
//
//   winsock_reference.exe PORT
//
// Prints "listening port=PORT" once it accepts connections. It does nothing else: no socket
// options, no second thread; it ends with its Wine server (bench/run.sh gives it a prefix of its
// own and ends that prefix's server).
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/catalogue.h"
#include "server/media_keys.h"
#include "server/routes.h"

namespace {

std::string HostFrameAnswer() {
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  std::string body(tv::assets::AsText(tv::assets::kHostFrame));
  for (std::size_t at = body.find("HOST"); at != std::string::npos; at = body.find("HOST", at + 1)) {
    body.replace(at, 4, host);
  }
  return tv::BuildResponseHead(body.size(), tv::ContentType::Html) + body;
}

// The program's play/pause key: the first entry of its table.
constexpr std::uint16_t kPlayPause = tv::kMediaKeyTable[0].virtualKey;
static_assert(tv::kMediaKeyTable[0].query == "m=pp");

void PressPlayPause() {
  INPUT inputs[2] = {};
  inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
  inputs[0].ki.wVk = inputs[1].ki.wVk = kPlayPause;
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, inputs, sizeof(INPUT));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: winsock_reference.exe PORT\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);

  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 1;
  const std::string answer = HostFrameAnswer();
  const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(port));
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, SOMAXCONN) != 0) {
    std::fprintf(stderr, "winsock_reference: cannot listen on port %d\n", port);
    return 1;
  }
  std::printf("listening port=%d\n", port);
  std::fflush(stdout);

  std::string head;
  char buffer[4096];
  for (;;) {
    const SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    // The whole head, however it is cut into segments; only its start is looked at.
    head.clear();
    bool complete = false;
    while (!complete && head.size() < 16384) {
      const int got = recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      head.append(buffer, static_cast<std::size_t>(got));
      complete = head.find("\r\n\r\n") != std::string::npos;
    }
    if (complete) {
      if (head.starts_with("GET /host?m=pp ")) PressPlayPause();
      send(client, answer.data(), static_cast<int>(answer.size()), 0);
    }
    closesocket(client);
  }
}
