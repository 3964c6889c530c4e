#pragma once
// The addresses a phone can reach this PC at, and how they are written for the phone.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/network_adapters.h"

namespace tv {

// One address a phone may reach the PC at, with the network it lies in.
struct UsableAddress {
  std::uint32_t address = 0;  // first octet in the lowest byte
  std::string networkName;    // empty when unknown
  NetworkCategory category = NetworkCategory::Unknown;
  friend bool operator==(const UsableAddress&, const UsableAddress&) = default;
};

// The IPv4 addresses of adapters that are up, without loopback (127/8), link-local (169.254/16)
// and 0.0.0.0: those of adapters with a default gateway first, since virtual adapters of VM
// software usually have none, then the others; otherwise in the adapters' order. An address comes
// once, with the first adapter that has it.
[[nodiscard]] std::vector<UsableAddress> UsableAddresses(const std::vector<NetworkAdapter>& adapters);

// "http://a.b.c.d/", or "http://a.b.c.d:N/" when the port is not 80.
[[nodiscard]] std::string RemoteAddressText(std::uint32_t address, int port);
// "http://NAME/", with ":N" as above; empty without a name.
[[nodiscard]] std::string HostNameAddressText(std::string_view hostName, int port);

// The warning for an address in a network that Windows counts as public; empty for any other
// network, and for one whose category is unknown.
[[nodiscard]] std::string PublicNetworkWarning(const UsableAddress& address);

}  // namespace tv
