/*
 * Lists network adapters by walking getifaddrs, which gives one entry per interface and address
 * family, and folds them into one adapter per name in order of first appearance. Each adapter is
 * marked as having a default gateway when its name appears among the interfaces that
 * DefaultRouteInterfaces finds in the text of /proc/net/route. Only IPv4 addresses are kept.
 */
#include "platform/posix/network_adapters_posix.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace tv {

namespace {

constexpr unsigned long kRouteUp = 0x1;  // RTF_UP

// When the file cannot be read the text is empty, so no adapter gets a default gateway.
[[nodiscard]] std::string ReadRouteTable() {
  std::ifstream file("/proc/net/route");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

std::vector<std::string> DefaultRouteInterfaces(std::string_view table) {
  std::vector<std::string> interfaces;
  std::istringstream lines{std::string(table)};
  std::string line;
  // The route table's fields are whitespace-separated, with destination, flags and mask in
  // hexadecimal text; a line with fewer than eight fields is skipped.
  std::getline(lines, line);  // the column names
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, flags, refCount, use, metric, mask;
    if (!(fields >> name >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) continue;
    unsigned long flagBits = 0;
    const auto [end, error] = std::from_chars(flags.data(), flags.data() + flags.size(), flagBits, 16);
    if (error != std::errc{} || end != flags.data() + flags.size()) continue;
    // A default route has destination and mask of all zeros; a route that is not up does not
    // count.
    if (destination != "00000000" || mask != "00000000" || !(flagBits & kRouteUp)) continue;
    if (std::find(interfaces.begin(), interfaces.end(), name) == interfaces.end()) interfaces.push_back(name);
  }
  return interfaces;
}

std::vector<NetworkAdapter> PosixNetworkAdapters::List() {
  ifaddrs* first = nullptr;
  if (getifaddrs(&first) != 0) return {};
  const std::vector<std::string> routed = DefaultRouteInterfaces(ReadRouteTable());
  std::vector<std::string> names;
  std::vector<NetworkAdapter> adapters;
  for (const ifaddrs* entry = first; entry; entry = entry->ifa_next) {
    if (!entry->ifa_name) continue;
    const std::string name = entry->ifa_name;
    // index is found before any push, so for a new name it equals names.size() and is the new
    // adapter's position once it is added.
    const std::size_t index = static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    if (index == names.size()) {
      names.push_back(name);
      NetworkAdapter adapter;
      // The first entry seen for a name sets the flags; later entries of that name add only
      // addresses.
      adapter.up = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
      adapter.loopback = entry->ifa_flags & IFF_LOOPBACK;
      adapter.hasDefaultGateway = std::find(routed.begin(), routed.end(), name) != routed.end();
      adapters.push_back(adapter);
    }
    // Entries without an address, or of other families such as IPv6, still created the adapter
    // above.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    // s_addr is in network order: its first byte in memory is the first octet.
    const auto* bytes =
        reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    const std::uint32_t address = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                  static_cast<std::uint32_t>(bytes[2]) << 16 |
                                  static_cast<std::uint32_t>(bytes[3]) << 24;
    adapters[index].addresses.push_back(address);
  }
  freeifaddrs(first);
  return adapters;
}

}  // namespace tv
