#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "connect/refused_devices.h"

namespace tv {

// Found by GoogleTest beside the type, for readable failures.
void PrintTo(const RefusedDevice& device, std::ostream* out) {
  *out << '{' << device.time << ", " << device.address << ", " << device.deviceType << '}';
}

namespace {

constexpr std::uint32_t Address(int a, int b, int c, int d) {
  return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 | static_cast<std::uint32_t>(c) << 16 |
         static_cast<std::uint32_t>(d) << 24;
}

// A clock one second further on every reading, from 10:00:00.
class SteppingClock {
 public:
  std::function<TimeOfDay()> Reader() {
    return [this] {
      const int second = readings_++;
      return TimeOfDay{10 + second / 3600, second / 60 % 60, second % 60};
    };
  }

 private:
  std::atomic<int> readings_{0};
};

const auto kNobodyAllowed = [](std::uint32_t) { return false; };

std::vector<std::uint32_t> AddressesOf(const std::vector<RefusedDevice>& devices) {
  std::vector<std::uint32_t> addresses;
  for (const RefusedDevice& device : devices) addresses.push_back(device.address);
  return addresses;
}

constexpr const char* kIPhone = "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15";
constexpr const char* kAndroid = "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36";

TEST(RefusedDevicesTest, NewestFirstAndARepeatedRefusalMovesToTheFront) {
  SteppingClock clock;
  RefusedDevices refused(clock.Reader());
  const std::uint32_t phone = Address(192, 168, 1, 31);
  const std::uint32_t tablet = Address(192, 168, 1, 32);
  const std::uint32_t laptop = Address(192, 168, 1, 33);
  refused.Record(phone, kIPhone);
  refused.Record(tablet, kAndroid);
  refused.Record(laptop, "Wget/1.21");
  EXPECT_EQ(refused.NotAllowed(kNobodyAllowed), (std::vector<RefusedDevice>{
                                                    {"10:00:02", laptop, " ()"},
                                                    {"10:00:01", tablet, "Linux (Mozilla/5.0)"},
                                                    {"10:00:00", phone, "iPhone (Mozilla/5.0)"},
                                                }));
  // The phone asks again with another browser: one entry, its new time and type, at the front.
  refused.Record(phone, kAndroid);
  EXPECT_EQ(refused.NotAllowed(kNobodyAllowed), (std::vector<RefusedDevice>{
                                                    {"10:00:03", phone, "Linux (Mozilla/5.0)"},
                                                    {"10:00:02", laptop, " ()"},
                                                    {"10:00:01", tablet, "Linux (Mozilla/5.0)"},
                                                }));
}

// Host n of the 10.0.0.0/16 network, n counted from 1.
constexpr std::uint32_t Host(int n) { return Address(10, 0, n / 256, n % 256); }

TEST(RefusedDevicesTest, TheNewest32ThatQualifyAreListedOfTheNewest256Kept) {
  static_assert(RefusedDevices::kListedDevices == 32 && RefusedDevices::kKeptDevices == 256);
  SteppingClock clock;
  RefusedDevices refused(clock.Reader());
  constexpr int kRefused = 300;
  for (int n = 1; n <= kRefused; ++n) refused.Record(Host(n), kIPhone);
  // Newest first, from host n down.
  const auto newestFrom = [](int n, int count) {
    std::vector<std::uint32_t> hosts;
    for (int i = 0; i < count; ++i) hosts.push_back(Host(n - i));
    return hosts;
  };
  EXPECT_EQ(AddressesOf(refused.NotAllowed(kNobodyAllowed)), newestFrom(kRefused, 32));

  // Ten of the listed are let in (by a range, say): ten older refusals take their places, so the
  // list stays full while more refused devices qualify.
  // Hosts n to the last one refused are allowed.
  const auto allowedFrom = [](int n) {
    std::set<std::uint32_t> allowed;
    for (int m = n; m <= kRefused; ++m) allowed.insert(Host(m));
    return [allowed](std::uint32_t address) { return allowed.count(address) > 0; };
  };
  EXPECT_EQ(AddressesOf(refused.NotAllowed(allowedFrom(kRefused - 9))), newestFrom(kRefused - 10, 32));
  // Near the end of what is kept the list runs short: 300 - 256 refusals were dropped.
  EXPECT_EQ(AddressesOf(refused.NotAllowed(allowedFrom(kRefused - 249))), newestFrom(kRefused - 250, 6));
  EXPECT_TRUE(refused.NotAllowed(allowedFrom(kRefused - 255)).empty());

  // A dropped device refused again comes back at the front and pushes out the next oldest; one
  // still kept only moves, so nothing is dropped.
  refused.Record(Host(3), kIPhone);
  refused.Record(Host(200), kIPhone);
  std::vector<std::uint32_t> expected = {Host(200), Host(3)};
  for (int n = kRefused; expected.size() < 32; --n) {
    if (n != 200) expected.push_back(Host(n));
  }
  EXPECT_EQ(AddressesOf(refused.NotAllowed(kNobodyAllowed)), expected);
  // Host 45 was the oldest kept until host 3 came back.
  EXPECT_EQ(AddressesOf(refused.NotAllowed(allowedFrom(45))), std::vector<std::uint32_t>{Host(3)});
}

// A phone and then a tablet refused, at 10:00:00 and the second after.
class PhoneAndTabletRefused : public ::testing::Test {
 protected:
  PhoneAndTabletRefused() {
    refused.Record(phone, kIPhone);
    refused.Record(tablet, kAndroid);
  }
  SteppingClock clock;
  RefusedDevices refused{clock.Reader()};
  const std::uint32_t phone = Address(192, 168, 1, 31);
  const std::uint32_t tablet = Address(192, 168, 1, 32);
};

TEST_F(PhoneAndTabletRefused, AnAddressAllowedNowIsNotListed) {
  std::set<std::uint32_t> allowed;
  const auto allowedNow = [&allowed](std::uint32_t address) { return allowed.count(address) > 0; };

  allowed = {phone};
  EXPECT_EQ(AddressesOf(refused.NotAllowed(allowedNow)), std::vector<std::uint32_t>{tablet});
  allowed = {phone, tablet};
  EXPECT_TRUE(refused.NotAllowed(allowedNow).empty());
  // Refused since start and no longer allowed: listed again, as it was.
  allowed = {tablet};
  EXPECT_EQ(refused.NotAllowed(allowedNow), (std::vector<RefusedDevice>{{"10:00:00", phone, "iPhone (Mozilla/5.0)"}}));
}

TEST_F(PhoneAndTabletRefused, RemovedAndUnreadableAddresses) {
  refused.Record(0, kAndroid);  // the peer's address could not be read: nobody could allow it
  refused.Remove(phone);
  refused.Remove(Address(1, 2, 3, 4));
  EXPECT_EQ(AddressesOf(refused.NotAllowed(kNobodyAllowed)), std::vector<std::uint32_t>{tablet});
  refused.Record(phone, kIPhone);  // refused again after its removal: listed again
  EXPECT_EQ(AddressesOf(refused.NotAllowed(kNobodyAllowed)), (std::vector<std::uint32_t>{phone, tablet}));
}

// Handlers record while the window reads and removes; the window's question takes a lock of its
// own, the one handlers hold while they decide (ThreadSanitizer reports a lock-order inversion if
// the list asked it with its own lock held). Every reading is a consistent list.
TEST(RefusedDevicesTest, HandlersRecordWhileTheWindowReads) {
  SteppingClock clock;
  RefusedDevices refused(clock.Reader());
  std::mutex accessLock;
  std::set<std::uint32_t> allowed;  // under accessLock
  constexpr int kHandlers = 4;
  constexpr int kRefusalsEach = 300;
  constexpr int kAddressesEach = 20;
  const auto agentOf = [](std::uint32_t address) { return "Agent/" + std::to_string(address) + " (Phone; x)"; };

  std::atomic<int> handlersDone{0};
  std::vector<std::thread> handlers;
  for (int handler = 0; handler < kHandlers; ++handler) {
    handlers.emplace_back([&, handler] {
      for (int i = 0; i < kRefusalsEach; ++i) {
        const std::uint32_t address = Address(10, 0, handler + 1, 1 + i % kAddressesEach);
        std::lock_guard guard(accessLock);
        if (allowed.count(address) == 0) refused.Record(address, agentOf(address));
      }
      ++handlersDone;
    });
  }

  int readings = 0;
  bool consistent = true;
  while (handlersDone.load() < kHandlers || readings < 10) {
    const std::vector<RefusedDevice> devices = refused.NotAllowed([&](std::uint32_t address) {
      std::lock_guard guard(accessLock);
      return allowed.count(address) > 0;
    });
    ++readings;
    consistent = consistent && devices.size() <= RefusedDevices::kListedDevices;
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < devices.size(); ++i) {
      consistent = consistent && seen.insert(devices[i].address).second;
      consistent = consistent && devices[i].deviceType == "Phone (Agent/" + std::to_string(devices[i].address) + ")";
      // Newest first: every time is later than the one after it ("HH:MM:SS" sorts as text).
      if (i > 0) consistent = consistent && devices[i - 1].time > devices[i].time;
    }
    if (!devices.empty() && readings % 3 == 0) refused.Remove(devices.back().address);
    if (readings == 5) {
      std::lock_guard guard(accessLock);
      allowed.insert(Address(10, 0, 1, 1));
    }
  }
  for (std::thread& handler : handlers) handler.join();
  EXPECT_TRUE(consistent);
  const std::vector<RefusedDevice> last = refused.NotAllowed(kNobodyAllowed);
  EXPECT_LE(last.size(), RefusedDevices::kListedDevices);
  EXPECT_FALSE(last.empty());
}

}  // namespace
}  // namespace tv
