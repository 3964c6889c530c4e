#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/network_adapters.h"

namespace tv {

// getifaddrs, with the default routes from /proc/net/route. Linux has no network categories: every
// adapter's is unknown and its network nameless.
class PosixNetworkAdapters final : public NetworkAdapters {
 public:
  [[nodiscard]] std::vector<NetworkAdapter> List() override;
};

// The interfaces that a default route (destination and mask 0, route up) leads out through, in
// the order of the table; `table` is the text of /proc/net/route.
[[nodiscard]] std::vector<std::string> DefaultRouteInterfaces(std::string_view table);

}  // namespace tv
