#pragma once
#include <vector>

#include "platform/network_adapters.h"

namespace tv {

// GetAdaptersAddresses for the adapters and their IPv4 addresses; the Network List Manager (COM)
// for the network each adapter is connected to and how Windows counts it. Whatever the Network
// List Manager can't tell stays unknown.
class Win32NetworkAdapters final : public NetworkAdapters {
 public:
  [[nodiscard]] std::vector<NetworkAdapter> List() override;
};

}  // namespace tv
