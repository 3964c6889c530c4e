#pragma once
// Whether the access settings let any phone in at all, told apart from whether a given client is
// allowed: a ticked box may still admit nobody (a blank range, a range whose start lies above its
// end, a list whose rows are all blank). Over plain values, so that the words that tell the user
// the server's state say what the access decision will do.
#include <cstdint>
#include <vector>

#include "server/access_settings.h"

namespace tv {

// The access settings as read at one moment.
struct AdmissionInputs {
  bool allowAll = false;
  bool allowList = false;
  bool allowRange = false;
  std::vector<std::uint32_t> listed;  // the address rows' values, top to bottom; 0 for a blank row
  std::uint32_t rangeFrom = 0;
  std::uint32_t rangeTo = 0;
};

// True when some client with a known address (any address but 0.0.0.0, which stands for a peer
// whose address could not be read) would be allowed. The same chain as the access decision: all;
// else the list alone (the range is not consulted while the list is ticked); else the range.
[[nodiscard]] bool AdmitsAnyone(const AdmissionInputs& inputs);

// The settings as they stand now, read through the port; the rows under the address list's lock.
[[nodiscard]] AdmissionInputs ReadAdmissionInputs(AccessSettings& settings);

}  // namespace tv
