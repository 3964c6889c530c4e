#pragma once
// Who may use the remote: everybody, the listed addresses or one range, decided afresh for every
// request from the connection's own address and the current settings.
#include <cstdint>

#include "server/access_settings.h"
#include "shared/ipv4.h"

namespace tv {

// Whether a client at `peerAddress` is allowed now. Reads the settings from any thread; walks the
// address rows under the address list's lock.
[[nodiscard]] bool DecideAccess(AccessSettings& settings, std::uint32_t peerAddress);

}  // namespace tv
