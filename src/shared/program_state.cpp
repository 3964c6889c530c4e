/*
 * Defines the shared server flag and row-chain head, both zero at start, and the lazily built
 * lock.
 */
#include "shared/program_state.h"

namespace tv {

std::atomic<std::uint8_t> ServerRunning{0};
std::atomic<AddressRow*> AddressRowList{nullptr};

std::recursive_mutex& AddressListLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace tv
