// The test client's socket calls on Winsock, for the Windows tests under Wine.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "support/test_socket.h"

namespace tv::test_socket {

namespace {

// Handle must hold a SOCKET unchanged, and INVALID_SOCKET must equal Handle::None so that the
// client's None checks hold here too.
static_assert(sizeof(SOCKET) == sizeof(Handle) && static_cast<std::intptr_t>(INVALID_SOCKET) == -1);

SOCKET Raw(Handle socket) { return static_cast<SOCKET>(static_cast<std::intptr_t>(socket)); }

// The most one call hands to the system: the lengths Winsock takes are ints.
constexpr std::size_t kLargestCall = std::size_t{1} << 20;

}  // namespace

Handle Open(int sendTimeoutMs) {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return Handle::None;
  // Winsock takes SO_SNDTIMEO as a DWORD of milliseconds, not as a timeval.
  const DWORD timeout = static_cast<DWORD>(sendTimeoutMs);
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  return static_cast<Handle>(static_cast<std::intptr_t>(s));
}

bool Bind(Handle socket, const char* dotted) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  return inet_pton(AF_INET, dotted, &local.sin_addr) == 1 &&
         bind(Raw(socket), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

bool ConnectLoopback(Handle socket, int port) {
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<u_short>(port));
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return connect(Raw(socket), reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0;
}

long Send(Handle socket, const char* bytes, std::size_t size) {
  // One call takes at most 1 MiB: asked to send 3 MiB, it hands over at most 1 MiB and
  // Client::Send loops for the rest.
  const int sent = send(Raw(socket), bytes, static_cast<int>(size < kLargestCall ? size : kLargestCall), 0);
  // SOCKET_ERROR becomes -1, matching the POSIX return.
  return sent == SOCKET_ERROR ? -1 : sent;
}

bool WaitReadable(Handle socket, int timeoutMs) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(Raw(socket), &readable);
  timeval wait{timeoutMs / 1000, timeoutMs % 1000 * 1000};
  // Winsock ignores select's first argument; the timeval is split the same way, so 1500 ms gives
  // {1, 500000}.
  return select(0, &readable, nullptr, nullptr, &wait) > 0;
}

long Receive(Handle socket, char* bytes, std::size_t size) {
  // ReadSome's 65536-byte buffer lies below the clamp, so its receives are never cut short here.
  const int got = recv(Raw(socket), bytes, static_cast<int>(size < kLargestCall ? size : kLargestCall), 0);
  return got == SOCKET_ERROR ? -1 : got;
}

bool ShutdownSending(Handle socket) { return shutdown(Raw(socket), SD_SEND) == 0; }

void Abort(Handle socket) {
  linger abort{1, 0};
  // Winsock's setsockopt takes its value as const char*; linger on with a zero time makes
  // closesocket reset the connection.
  setsockopt(Raw(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
  closesocket(Raw(socket));
}

void Close(Handle socket) { closesocket(Raw(socket)); }

int LastError() { return WSAGetLastError(); }

}  // namespace tv::test_socket
