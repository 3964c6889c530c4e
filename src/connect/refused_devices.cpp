/*
 * Keeps a newest-first deque of refused devices, capped and guarded by a mutex. Record replaces
 * any earlier entry for the same address and puts the new one in front. NotAllowed copies the
 * deque under the lock and filters the copy outside it.
 */
#include "connect/refused_devices.h"

#include <algorithm>
#include <utility>

namespace tv {

RefusedDevices::RefusedDevices(std::function<TimeOfDay()> timeOfDay) : timeOfDay_(std::move(timeOfDay)) {}

void RefusedDevices::Record(std::uint32_t address, std::string_view userAgent) {
  if (address == 0) return;
  // The User-Agent is turned into a device type before the lock is taken, so the lock stays short.
  RefusedDevice device{{}, address, DeviceTypeText(userAgent)};
  std::lock_guard guard(lock_);
  // Read with the lock held, so that the newest first is also the latest time first.
  device.time = TimeOfDayText(timeOfDay_());
  std::erase_if(devices_, [address](const RefusedDevice& known) { return known.address == address; });
  devices_.push_front(std::move(device));
  // A 257th entry makes the oldest one, at the back, go.
  if (devices_.size() > kKeptDevices) devices_.pop_back();
}

std::vector<RefusedDevice> RefusedDevices::NotAllowed(const std::function<bool(std::uint32_t)>& allowedNow) const {
  std::vector<RefusedDevice> kept;
  {
    std::lock_guard guard(lock_);
    // A copy, so that allowedNow runs without the lock held.
    kept.assign(devices_.begin(), devices_.end());
  }
  std::vector<RefusedDevice> listed;
  for (RefusedDevice& device : kept) {
    if (listed.size() == kListedDevices) break;
    if (!allowedNow(device.address)) listed.push_back(std::move(device));
  }
  return listed;
}

void RefusedDevices::Remove(std::uint32_t address) {
  std::lock_guard guard(lock_);
  std::erase_if(devices_, [address](const RefusedDevice& known) { return known.address == address; });
}

}  // namespace tv
