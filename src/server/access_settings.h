#pragma once
// What the server reads of the access settings: which of the three modes are ticked, the address
// of each allowed-address row, and the range's two ends. The server asks afresh for every request
// and keeps nothing, so a change applies from the next request on.
//
// Asked from request handlers' threads, any number at once; an answer never waits for the main
// thread, which may hold the address list's lock while a handler holds it too.
#include <cstdint>

#include "shared/program_state.h"

namespace tv {

enum class AccessMode { Everybody, List, Range };

class AccessSettings {
 public:
  virtual ~AccessSettings() = default;

  // Whether the mode's box is ticked; an indeterminate box is not.
  [[nodiscard]] virtual bool IsTicked(AccessMode mode) = 0;
  // Addresses have their first octet in the lowest byte; a blank part reads as 0.
  // A row's address, asked with AddressListLock held.
  [[nodiscard]] virtual std::uint32_t RowAddress(const AddressRow& row) = 0;
  [[nodiscard]] virtual std::uint32_t RangeFrom() = 0;
  [[nodiscard]] virtual std::uint32_t RangeTo() = 0;
};

}  // namespace tv
