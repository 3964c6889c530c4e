// The socket primitives on Winsock.
#include "platform/win32/sockets_win32.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <string>
#include <type_traits>

#include "platform/sockets.h"

namespace tv::sockets {

namespace {

static_assert(std::is_same_v<std::underlying_type_t<Socket>, SOCKET> && INVALID_SOCKET == ~SOCKET{0});

SOCKET Raw(Socket s) { return static_cast<SOCKET>(s); }
Socket Wrap(SOCKET s) { return static_cast<Socket>(s); }

sockaddr_in AddressOf(std::uint32_t address, int port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  AddressToOctets(address, reinterpret_cast<unsigned char*>(&result.sin_addr.s_addr));
  result.sin_port = htons(static_cast<u_short>(port));
  return result;
}

bool MakeNonBlocking(SOCKET s) {
  u_long nonBlocking = 1;
  return ioctlsocket(s, FIONBIO, &nonBlocking) == 0;
}

// Signalled by every socket of the server; the main loop's wait ends on it.
WSAEVENT activity = WSA_INVALID_EVENT;
// Whether the event may have been signalled since the server's last look, and whether a wait
// watches it at all (without one, every poll looks).
std::atomic<bool> maybeActive{true};
std::atomic<bool> watched{false};

}  // namespace

// Auto-reset: the wait that it ends takes the signal, so the server's look needs no call to reset
// it, and activity after that wait signals again.
void* ActivityEvent() {
  if (activity == WSA_INVALID_EVENT) activity = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return activity;
}

void* WatchActivity() {
  watched = true;
  return ActivityEvent();
}

void ActivitySeen() { maybeActive = true; }

bool StartUp() {
  WSADATA data;
  return WSAStartup(MAKEWORD(1, 1), &data) == 0;
}

void CleanUp() { WSACleanup(); }

Socket Listen(int port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return Socket::Invalid;
  // Exclusive: no other program can bind the port, not even with its address-reuse option.
  BOOL exclusive = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  sockaddr_in address = AddressOf(0, port);  // 0.0.0.0 (INADDR_ANY): every interface
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, kListenBacklog) != 0 ||
      !MakeNonBlocking(s)) {
    closesocket(s);
    return Socket::Invalid;
  }
  // Accepted sockets take this selection over, so the event follows every connection too.
  WSAEventSelect(s, ActivityEvent(), FD_ACCEPT | FD_READ | FD_CLOSE);
  return Wrap(s);
}

Socket Accept(Socket listener, std::uint32_t& peer) {
  sockaddr_in address{};
  int length = sizeof address;
  SOCKET s = accept(Raw(listener), reinterpret_cast<sockaddr*>(&address), &length);
  if (s == INVALID_SOCKET) return Socket::Invalid;
  peer =
      address.sin_family == AF_INET ? AddressFromOctets(reinterpret_cast<const unsigned char*>(&address.sin_addr)) : 0;
  // Non-blocking already: an accepted socket takes over the listener's event selection, and with
  // it the non-blocking mode (a call to the system saved on every connection).
  return Wrap(s);
}

int LocalPort(Socket s) {
  sockaddr_in address{};
  int length = sizeof address;
  if (getsockname(Raw(s), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

bool Look(std::span<const Socket> sockets, std::vector<Readiness>& found) {
  std::vector<WSAPOLLFD> polled(sockets.size());
  for (std::size_t i = 0; i < sockets.size(); ++i) polled[i] = {Raw(sockets[i]), POLLRDNORM, 0};
  if (WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), 0) == SOCKET_ERROR) return false;
  found.assign(sockets.size(), Readiness::Quiet);
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    // A client's close shows as POLLHUP, a reset as POLLHUP | POLLERR; with bytes still unread,
    // POLLRDNORM comes along, and only a peek tells whether any are left.
    const SHORT seen = polled[i].revents;
    const bool ended = (seen & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (seen & POLLRDNORM) {
      found[i] = ended ? Readiness::DataOrGone : Readiness::Data;
    } else if (ended) {
      found[i] = Readiness::Gone;
    }
  }
  return true;
}

// From the server's look on, only a wait that the event ends says that there may be news again.
void Rearm() {
  if (watched) maybeActive = false;
}

// Whether the event may have been signalled since Rearm(): always, until a wait watches it.
bool MaybeActive() { return maybeActive; }

std::optional<std::uint32_t> LookUpIPv4(std::string_view host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  if (getaddrinfo(std::string(host).c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  const std::uint32_t value = AddressFromOctets(reinterpret_cast<const unsigned char*>(&address->sin_addr));
  freeaddrinfo(found);
  return value;
}

Socket Connect(std::uint32_t address, int port) {
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return Socket::Invalid;
  const sockaddr_in peer = AddressOf(address, port);
  if (connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == SOCKET_ERROR || !MakeNonBlocking(s)) {
    closesocket(s);
    return Socket::Invalid;
  }
  return Wrap(s);
}

std::size_t BytesWaiting(Socket s) {
  u_long waiting = 0;
  return ioctlsocket(Raw(s), FIONREAD, &waiting) == 0 ? waiting : 0;
}

int Recv(Socket s, std::span<unsigned char> bytes, bool peek) {
  const int got = recv(Raw(s), reinterpret_cast<char*>(bytes.data()), CallLength(bytes.size()), peek ? MSG_PEEK : 0);
  if (got >= 0) return got;
  return WSAGetLastError() == WSAEWOULDBLOCK ? kNotYet : kFailed;
}

int Send(Socket s, std::span<const unsigned char> bytes) {
  const int sent = send(Raw(s), reinterpret_cast<const char*>(bytes.data()), CallLength(bytes.size()), 0);
  if (sent >= 0) return sent;
  return WSAGetLastError() == WSAEWOULDBLOCK ? kNotYet : kFailed;
}

void WaitReadable(Socket s, int timeoutMs) {
  WSAPOLLFD polled{Raw(s), POLLRDNORM, 0};
  WSAPoll(&polled, 1, timeoutMs);
}

void WaitWritable(Socket s, int timeoutMs) {
  WSAPOLLFD polled{Raw(s), POLLWRNORM, 0};
  WSAPoll(&polled, 1, timeoutMs);
}

void Shutdown(Socket s) { shutdown(Raw(s), SD_BOTH); }
void Close(Socket s) { closesocket(Raw(s)); }

bool ReadHostName(std::span<char> name) { return gethostname(name.data(), static_cast<int>(name.size())) == 0; }

bool ReadNameOf(std::uint32_t address, std::span<char> name) {
  const sockaddr_in peer = AddressOf(address, 0);
  return getnameinfo(reinterpret_cast<const sockaddr*>(&peer), sizeof peer, name.data(),
                     static_cast<DWORD>(name.size()), nullptr, 0, NI_NAMEREQD) == 0;
}

}  // namespace tv::sockets
