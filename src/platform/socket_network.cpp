#include "platform/socket_network.h"

#include "platform/sockets.h"

namespace tv {

namespace {

// Room for the longest name a resolver gives (NI_MAXHOST) and its NUL.
constexpr std::size_t kNameRoom = 1025;

}  // namespace

void SocketNetwork::StartSockets() { started_ = sockets::StartUp(); }

void SocketNetwork::CleanupSockets() {
  server_.Close();
  if (started_) sockets::CleanUp();
  started_ = false;
}

std::string SocketNetwork::HostName() {
  char name[kNameRoom] = {};
  // The last byte stays NUL, whatever the system leaves in the rest.
  if (!sockets::ReadHostName(std::span(name, sizeof name - 1))) return {};
  return name;
}

std::optional<std::string> SocketNetwork::ReverseLookup(std::uint32_t address) {
  char host[kNameRoom] = {};
  if (!sockets::ReadNameOf(address, host)) return std::nullopt;
  return std::string(host);
}

}  // namespace tv
