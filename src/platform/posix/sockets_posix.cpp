// The socket primitives on BSD sockets, for the native build and its tests.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/sockets.h"

namespace tv::sockets {

namespace {

// A Socket holds the descriptor widened through uintptr_t; this narrows it back.
int Fd(Socket s) { return static_cast<int>(static_cast<std::uintptr_t>(s)); }
// -1 becomes Invalid.
Socket Wrap(int fd) { return static_cast<Socket>(static_cast<std::uintptr_t>(fd)); }

sockaddr_in AddressOf(std::uint32_t address, int port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  // The first octet goes to the lowest address byte, which is network order in memory.
  AddressToOctets(address, reinterpret_cast<unsigned char*>(&result.sin_addr.s_addr));
  // The port is cut to 16 bits, then put into network byte order.
  result.sin_port = htons(static_cast<std::uint16_t>(port));
  return result;
}

// The call would have had to wait, or a signal came first: nothing happened, try later.
bool WouldWait() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

}  // namespace

bool StartUp() { return true; }
void CleanUp() {}

Socket Listen(int port) {
  // Non-blocking from creation, and close-on-exec so child processes do not inherit it.
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return Socket::Invalid;
  // No address reuse: a port that another program holds, or still lingers, is refused.
  sockaddr_in address = AddressOf(0, port);  // 0.0.0.0 (INADDR_ANY): every interface
  // Port 0 binds a port the system picks; LocalPort then reports it.
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, kListenBacklog) != 0) {
    close(s);
    return Socket::Invalid;
  }
  return Wrap(s);
}

Socket Accept(Socket listener, std::uint32_t& peer) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // accept4 gives the new socket the same non-blocking and close-on-exec flags in one call; on
  // failure peer is left as it was.
  const int s = accept4(Fd(listener), reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (s < 0) return Socket::Invalid;
  peer =
      address.sin_family == AF_INET ? AddressFromOctets(reinterpret_cast<const unsigned char*>(&address.sin_addr)) : 0;
  return Wrap(s);
}

int LocalPort(Socket s) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(Fd(s), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  // 0 when the name cannot be read.
  return ntohs(address.sin_port);
}

bool Look(std::span<const Socket> sockets, std::vector<Readiness>& found) {
  std::vector<pollfd> polled(sockets.size());
  // POLLRDHUP also reports a peer that has shut its sending side.
  for (std::size_t i = 0; i < sockets.size(); ++i) polled[i] = {Fd(sockets[i]), POLLIN | POLLRDHUP, 0};
  // A timeout of 0 never waits; on failure found is left as it was.
  if (poll(polled.data(), polled.size(), 0) < 0) return false;
  found.assign(sockets.size(), Readiness::Quiet);
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    const short seen = polled[i].revents;
    const bool ended = (seen & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    if (seen & POLLIN) {
      // Data still readable after the peer has ended is reported as DataOrGone, so it can be read
      // before the connection is dropped.
      found[i] = ended ? Readiness::DataOrGone : Readiness::Data;
    } else if (ended) {
      found[i] = Readiness::Gone;
    }
  }
  return true;
}

// Without an activity signal every look may find something.
void Rearm() {}
bool MaybeActive() { return true; }

std::optional<std::uint32_t> LookUpIPv4(std::string_view host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // The host is copied for its NUL terminator; only the first IPv4 result is used.
  if (getaddrinfo(std::string(host).c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  const std::uint32_t value = AddressFromOctets(reinterpret_cast<const unsigned char*>(&address->sin_addr));
  freeaddrinfo(found);
  return value;
}

Socket Connect(std::uint32_t address, int port) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return Socket::Invalid;
  const sockaddr_in peer = AddressOf(address, port);
  int result;
  // The connect blocks until it succeeds or fails; a signal makes it retry.
  do {
    result = connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
  } while (result != 0 && errno == EINTR);
  // Only after connecting does the socket become non-blocking, for the later calls.
  if (result != 0 || fcntl(s, F_SETFL, fcntl(s, F_GETFL) | O_NONBLOCK) != 0) {
    close(s);
    return Socket::Invalid;
  }
  return Wrap(s);
}

std::size_t BytesWaiting(Socket s) {
  int waiting = 0;
  // 0 when the query fails or nothing waits.
  return ioctl(Fd(s), FIONREAD, &waiting) == 0 && waiting > 0 ? static_cast<std::size_t>(waiting) : 0;
}

int Recv(Socket s, std::span<unsigned char> bytes, bool peek) {
  const ssize_t got = recv(Fd(s), bytes.data(), static_cast<std::size_t>(CallLength(bytes.size())),
                           MSG_DONTWAIT | (peek ? MSG_PEEK : 0));
  // 0 means the peer closed in order; a peek leaves the bytes in place.
  if (got >= 0) return static_cast<int>(got);
  return WouldWait() ? kNotYet : kFailed;
}

int Send(Socket s, std::span<const unsigned char> bytes) {
  const ssize_t sent =
      send(Fd(s), bytes.data(), static_cast<std::size_t>(CallLength(bytes.size())), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (sent >= 0) return static_cast<int>(sent);
  return WouldWait() ? kNotYet : kFailed;
}

// The poll outcome is ignored: the caller learns what happened from its next receive.
void WaitReadable(Socket s, int timeoutMs) {
  pollfd polled{Fd(s), POLLIN, 0};
  (void)poll(&polled, 1, timeoutMs);
}

void WaitWritable(Socket s, int timeoutMs) {
  pollfd polled{Fd(s), POLLOUT, 0};
  (void)poll(&polled, 1, timeoutMs);
}

// Shutdown ends both directions at once, even while other descriptors still refer to the socket.
void Shutdown(Socket s) { shutdown(Fd(s), SHUT_RDWR); }
void Close(Socket s) { close(Fd(s)); }

// gethostname may leave a truncated name without its NUL, so the caller keeps a NUL byte outside
// the span.
bool ReadHostName(std::span<char> name) { return gethostname(name.data(), name.size()) == 0; }

bool ReadNameOf(std::uint32_t address, std::span<char> name) {
  const sockaddr_in peer = AddressOf(address, 0);
  // NI_NAMEREQD makes the call fail instead of returning the address in numeric form.
  return getnameinfo(reinterpret_cast<const sockaddr*>(&peer), sizeof peer, name.data(),
                     static_cast<socklen_t>(name.size()), nullptr, 0, NI_NAMEREQD) == 0;
}

}  // namespace tv::sockets
