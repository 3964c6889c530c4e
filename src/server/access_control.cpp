#include "server/access_control.h"

#include <mutex>

#include "shared/program_state.h"

namespace tv {

bool DecideAccess(AccessSettings& settings, std::uint32_t peerAddress) {
  if (settings.IsTicked(AccessMode::Everybody)) return true;
  if (settings.IsTicked(AccessMode::List)) {
    // The range is not consulted in this mode, even when its box is ticked too.
    std::lock_guard guard(AddressListLock());
    for (const AddressRow* row = AddressRowList.load(); row; row = row->next) {
      if (settings.RowAddress(*row) == peerAddress) return true;
    }
    return false;
  }
  if (settings.IsTicked(AccessMode::Range)) {
    return AddressInRange(settings.RangeFrom(), settings.RangeTo(), peerAddress);
  }
  return false;
}

}  // namespace tv
