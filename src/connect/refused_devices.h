#pragma once
// The devices the server refused since start, for the user to allow one of them with one click.
// Request handlers record refusals from any thread; the window reads the list on the main thread.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/client_log.h"

namespace tv {

struct RefusedDevice {
  std::string time;  // of the latest refusal, as the client log writes times: "09:05:03"
  std::uint32_t address = 0;
  std::string deviceType;  // of the latest refused request's User-Agent, as the client log shows it
  friend bool operator==(const RefusedDevice&, const RefusedDevice&) = default;
};

class RefusedDevices {
 public:
  // How many the window lists at most: the newest refusals whose addresses are not allowed now.
  static constexpr std::size_t kListedDevices = 32;
  // How many are kept: every address of a home network (a /24) fits, so that allowing some of the
  // listed ones brings older refusals up instead of leaving the list short. A refusal beyond that
  // drops the one refused longest ago.
  static constexpr std::size_t kKeptDevices = 256;

  // `timeOfDay` is read with the list's lock held.
  explicit RefusedDevices(std::function<TimeOfDay()> timeOfDay = SystemClientLogClock().timeOfDay);

  // Any thread. Holds only the list's own short lock, never waits for the main thread. A device
  // refused again gets the new time and type and moves to the front. Address 0 (the peer's
  // address could not be read) is not recorded: nobody could allow it.
  void Record(std::uint32_t address, std::string_view userAgent);

  // The newest kListedDevices devices whose address is not allowed now, newest refusal first.
  // `allowedNow` is asked without the list's lock held, so it may take locks of its own.
  [[nodiscard]] std::vector<RefusedDevice> NotAllowed(const std::function<bool(std::uint32_t)>& allowedNow) const;

  void Remove(std::uint32_t address);

 private:
  std::function<TimeOfDay()> timeOfDay_;
  mutable std::mutex lock_;
  std::deque<RefusedDevice> devices_;  // newest first
};

}  // namespace tv
