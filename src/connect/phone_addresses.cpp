/*
 * Turns the PC's adapters into the addresses a phone can use, and writes them as the texts the
 * window shows. UsableAddresses filters the adapters' addresses with Usable and orders them.
 * RemoteAddressText and HostNameAddressText share AddressText for the address form, and
 * PublicNetworkWarning builds the firewall hint from the window's texts.
 */
#include "connect/phone_addresses.h"

#include <algorithm>

#include "connect/connect_texts.h"
#include "shared/ipv4.h"

namespace tv {

namespace {

[[nodiscard]] bool Usable(std::uint32_t address) {
  const std::uint32_t first = address & 0xFFu;
  const std::uint32_t second = (address >> 8) & 0xFFu;
  if (address == 0) return false;
  if (first == 127) return false;
  if (first == 169 && second == 254) return false;
  return true;
}

[[nodiscard]] std::string AddressText(std::string_view host, int port) {
  std::string text(connect_texts::kAddressScheme);
  text += host;
  if (port != 80) text += ':' + std::to_string(port);
  text += '/';
  return text;
}

}  // namespace

std::vector<UsableAddress> UsableAddresses(const std::vector<NetworkAdapter>& adapters) {
  std::vector<UsableAddress> found;
  // Two passes, gateway adapters first, each keeping the adapters' order within its group.
  for (bool withGateway : {true, false}) {
    for (const NetworkAdapter& adapter : adapters) {
      if (!adapter.up || adapter.loopback || adapter.hasDefaultGateway != withGateway) continue;
      for (std::uint32_t address : adapter.addresses) {
        if (!Usable(address)) continue;
        // An address already found under an earlier adapter keeps that adapter's network name and
        // category.
        const bool known = std::any_of(found.begin(), found.end(),
                                       [address](const UsableAddress& seen) { return seen.address == address; });
        if (!known) found.push_back({address, adapter.networkName, adapter.category});
      }
    }
  }
  return found;
}

std::string RemoteAddressText(std::uint32_t address, int port) { return AddressText(DottedAddress(address), port); }

std::string HostNameAddressText(std::string_view hostName, int port) {
  if (hostName.empty()) return {};
  return AddressText(hostName, port);
}

std::string PublicNetworkWarning(const UsableAddress& address) {
  if (address.category != NetworkCategory::Public) return {};
  std::string text(connect_texts::kPublicNetworkBefore);
  text += address.networkName;
  text += connect_texts::kPublicNetworkAfter;
  return text;
}

}  // namespace tv
