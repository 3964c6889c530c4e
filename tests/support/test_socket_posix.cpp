// The test client's socket calls on BSD sockets, for the native tests.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "support/test_socket.h"

namespace tv::test_socket {

namespace {

int Fd(Handle socket) { return static_cast<int>(socket); }

}  // namespace

Handle Open(int sendTimeoutMs) {
  // SOCK_CLOEXEC keeps the socket out of any program the test process execs.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Handle::None;
  // Milliseconds are split into seconds and microseconds: 10000 gives {10, 0}, 2500 gives {2,
  // 500000}.
  timeval timeout{sendTimeoutMs / 1000, sendTimeoutMs % 1000 * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  return static_cast<Handle>(fd);
}

bool Bind(Handle socket, const char* dotted) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  // inet_pton returns 1 only for a well-formed dotted address; the port stays 0 so the system
  // picks it.
  return inet_pton(AF_INET, dotted, &local.sin_addr) == 1 &&
         bind(Fd(socket), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

bool ConnectLoopback(Handle socket, int port) {
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<std::uint16_t>(port));
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return connect(Fd(socket), reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0;
}

long Send(Handle socket, const char* bytes, std::size_t size) {
  // MSG_NOSIGNAL makes a send to a closed connection fail with EPIPE instead of raising SIGPIPE,
  // which would end the test process.
  return static_cast<long>(send(Fd(socket), bytes, size, MSG_NOSIGNAL));
}

bool WaitReadable(Handle socket, int timeoutMs) {
  pollfd p{Fd(socket), POLLIN, 0};
  // poll also reports a hang-up or an error as ready; the receive that follows then returns 0 or
  // -1.
  return poll(&p, 1, timeoutMs) > 0;
}

long Receive(Handle socket, char* bytes, std::size_t size) {
  return static_cast<long>(recv(Fd(socket), bytes, size, 0));
}

bool ShutdownSending(Handle socket) { return shutdown(Fd(socket), SHUT_WR) == 0; }

void Abort(Handle socket) {
  // Linger on with a zero time makes close send a reset and drop any unsent bytes.
  linger abort{1, 0};
  setsockopt(Fd(socket), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  close(Fd(socket));
}

void Close(Handle socket) { close(Fd(socket)); }

int LastError() { return errno; }

}  // namespace tv::test_socket
