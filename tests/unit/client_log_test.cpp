/*
 * Tests the client log. It covers the DeviceTypeText and TimeOfDayText formatters, the system
 * clock, and LogClientRequest. LogClientRequest keeps one row per client address: it looks the
 * name up only when no row holds the address, and on each request it rewrites the time and device
 * type and adds to the request count and total duration it reads back from the row's text cells. A
 * hand-set clock makes durations exact, and a gated resolver forces two first requests from one
 * address to overlap. The final test runs 64 handler threads against a window-backed log while
 * this thread edits the global address list and a scroller thread follows it, all under a watchdog
 * that aborts on deadlock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "access_editor/address_list.h"
#include "access_editor/address_pane.h"
#include "app/main_window.h"
#include "app/server_controls.h"
#include "shared/ipv4.h"
#include "shared/program_state.h"
#include "fakes/fake_ports.h"
#include "fakes/fake_server_ports.h"
#include "fakes/fake_ui.h"
#include "server/client_log.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using Tick = std::chrono::steady_clock::time_point;

constexpr std::uint32_t Address(int a, int b, int c, int d) {
  return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 | static_cast<std::uint32_t>(c) << 16 |
         static_cast<std::uint32_t>(d) << 24;
}

// The cases pin the rule. The platform is the text from just after the first "(" (or from the
// start if there is none) up to the next ";", and it is empty when no ";" follows. The product is
// the text before the "(", and it is empty without one. Only spaces are trimmed from either. For
// example, "Alpha; Beta" has no "(", so the platform is "Alpha" and the product is empty, giving
// "Alpha ()". In "Foo; Bar (Baz)" no ";" follows the "(", so the platform is empty.
TEST(DeviceTypeTextTest, PlatformThenProductInParentheses) {
  const std::pair<const char*, const char*> cases[] = {
      {"Opera/9.80 (Windows NT 6.1; U; de) Presto/2.5.24 Version/10.53", "Windows NT 6.1 (Opera/9.80)"},
      {"Mozilla/5.0 (iPhone; U; CPU iPhone OS 3_1_3 like Mac OS X; de-de) AppleWebKit/528.18", "iPhone (Mozilla/5.0)"},
      {"Mozilla/4.0 (compatible)", " (Mozilla/4.0)"},
      {"Mozilla/5.0 (X11) Foo; Bar", "X11) Foo (Mozilla/5.0)"},
      {"Foo; Bar (Baz)", " (Foo; Bar)"},
      {"Wget/1.12", " ()"},
      {"Alpha; Beta", "Alpha ()"},
      {"", " ()"},
      // Only spaces are trimmed, tabs stay; a "(" at the very start leaves no product.
      {"  Agent/1  (  Linux  ; x)", "Linux (Agent/1)"},
      {"\tAgent\t(\tLinux\t;", "\tLinux\t (\tAgent\t)"},
      {"(Linux; x)", "Linux ()"},
      {"A (;", " (A)"},
      // Latin-1 bytes pass through as they are.
      {"Ger\344t/1 (M\374nchen; x)", "M\374nchen (Ger\344t/1)"},
  };
  for (auto [agent, type] : cases) EXPECT_EQ(DeviceTypeText(agent), type) << agent;
}

TEST(TimeOfDayTextTest, TwoDigitsEach) {
  EXPECT_EQ(TimeOfDayText({9, 5, 3}), "09:05:03");
  EXPECT_EQ(TimeOfDayText({23, 59, 0}), "23:59:00");
  EXPECT_EQ(TimeOfDayText({0, 0, 0}), "00:00:00");
}

TEST(SystemClientLogClockTest, TellsATimeOfDayAndATickThatMovesOn) {
  const ClientLogClock clock = SystemClientLogClock();
  const TimeOfDay time = clock.timeOfDay();
  EXPECT_GE(time.hours, 0);
  EXPECT_LE(time.hours, 23);
  EXPECT_GE(time.minutes, 0);
  EXPECT_LE(time.minutes, 59);
  EXPECT_GE(time.seconds, 0);
  // 60 is accepted so that a leap second does not fail the check.
  EXPECT_LE(time.seconds, 60);
  const Tick first = clock.now();
  EXPECT_GE(clock.now(), first);
}

// A clock the test sets by hand: a request's elapsed time is what the test says it is.
struct HandClock {
  // Guards now and time, because the clock's functions may be called from several handler threads
  // at once.
  std::mutex lock;
  Tick now{};
  TimeOfDay time{8, 0, 0};
  // The returned functions capture this, so the HandClock must outlive every use of the clock.
  // Each read takes the lock.
  ClientLogClock Clock() {
    return {[this] {
              std::lock_guard guard(lock);
              return now;
            },
            [this] {
              std::lock_guard guard(lock);
              return time;
            }};
  }
};

struct ClientLogTest : ::testing::Test {
  // A request from `address` that took `ms` milliseconds and ends at the hand clock's `time`.
  void Request(std::uint32_t address, const char* agent, int ms, TimeOfDay time) {
    // The clock moves one second forward and the request is dated ms before that, so its measured
    // duration is exactly ms. For example, ms = 12 gives a start of now minus 12 ms and a logged
    // duration of 12.
    hand.now += 1000ms;
    hand.time = time;
    LogClientRequest(clientLog, network, address, agent, hand.now - std::chrono::milliseconds(ms), hand.Clock());
  }

  fakes::FakeClientLog clientLog;
  fakes::FakeNetwork network;
  HandClock hand;
};

TEST_F(ClientLogTest, FirstRequestAppendsARowAndLaterOnesUpdateIt) {
  const std::uint32_t phone = Address(192, 168, 1, 20);
  network.names[phone] = "phone.fritz.box";
  Request(phone, "Mozilla/5.0 (iPhone; U; CPU iPhone OS 3_1_3)", 12, {9, 5, 3});
  ASSERT_EQ(clientLog.Rows().size(), 1u);
  EXPECT_EQ(clientLog.Rows()[0],
            (ClientLogRow{"09:05:03", "192.168.1.20", "phone.fritz.box", "iPhone (Mozilla/5.0)", "1", "12"}));

  network.names[phone] = "renamed.fritz.box";
  // The second request replaces the time and device type, raises the count from 1 to 2 and the
  // duration from 12 to 12 + 30 = 42. The name stays what the first lookup gave.
  Request(phone, "Opera/9.80 (Windows NT 6.1; U; de)", 30, {23, 0, 59});
  ASSERT_EQ(clientLog.Rows().size(), 1u);
  EXPECT_EQ(clientLog.Rows()[0],
            (ClientLogRow{"23:00:59", "192.168.1.20", "phone.fritz.box", "Windows NT 6.1 (Opera/9.80)", "2", "42"}));
  EXPECT_EQ(network.lookups, 1) << "only a new row is looked up";
}

TEST_F(ClientLogTest, AnAddressNobodyNamesKeepsUnknownForTheLifeOfItsRow) {
  const std::uint32_t laptop = Address(10, 0, 0, 7);
  // With no name known, the row keeps the unknown marker even after a name appears, because an
  // existing row is never looked up again.
  Request(laptop, "Wget/1.12", 5, {10, 0, 0});
  EXPECT_EQ(clientLog.Rows()[0][kLogDeviceNameColumn], "<unknown>");
  network.names[laptop] = "laptop";
  Request(laptop, "Wget/1.12", 5, {10, 0, 1});
  EXPECT_EQ(clientLog.Rows()[0][kLogDeviceNameColumn], "<unknown>");
  EXPECT_EQ(clientLog.Rows()[0][kLogRequestsColumn], "2");
}

TEST_F(ClientLogTest, RowsStayInTheOrderOfFirstRequests) {
  const std::uint32_t a = Address(10, 0, 0, 3), b = Address(10, 0, 0, 1), c = Address(0, 0, 0, 0);
  // The zero address is logged like any other. Rows follow the order of first requests (a, b, c)
  // with counts 3, 2 and 1.
  for (std::uint32_t address : {a, b, a, c, b, a}) Request(address, "x", 1, {12, 0, 0});
  const ClientLogRows log = clientLog.Rows();
  ASSERT_EQ(log.size(), 3u);
  const std::pair<const char*, const char*> expected[] = {{"10.0.0.3", "3"}, {"10.0.0.1", "2"}, {"0.0.0.0", "1"}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(log[i][kLogAddressColumn], expected[i].first);
    EXPECT_EQ(log[i][kLogRequestsColumn], expected[i].second);
  }
}

TEST_F(ClientLogTest, CountersAreReadBackFromTheirCellsAndEveryMatchingRowIsUpdated) {
  // Rows as the list might hold them: the counters only exist as text.
  clientLog.Edit([](ClientLogRows& rows) {
    rows.push_back({"01:00:00", "10.0.0.9", "first", "old", " \t41 requests", "+100ms"});
    rows.push_back({"01:00:00", "10.0.0.90", "other", "old", "5", "5"});
    rows.push_back({"01:00:00", "10.0.0.9", "second", "old", "junk", "-20"});
  });
  Request(Address(10, 0, 0, 9), "A/1 (B; c)", 7, {2, 3, 4});
  const ClientLogRows log = clientLog.Rows();
  ASSERT_EQ(log.size(), 3u) << "no row appended while one matches";
  EXPECT_EQ(log[0], (ClientLogRow{"02:03:04", "10.0.0.9", "first", "B (A/1)", "42", "107"}));
  EXPECT_EQ(log[1], (ClientLogRow{"01:00:00", "10.0.0.90", "other", "old", "5", "5"})) << "the IP text must be equal";
  EXPECT_EQ(log[2], (ClientLogRow{"02:03:04", "10.0.0.9", "second", "B (A/1)", "1", "-13"}));
  EXPECT_EQ(network.lookups, 0);
}

// A network of which the log uses only the reverse lookup.
using NamesOnly = fakes::FakeNetwork;

TEST_F(ClientLogTest, ANewRowsDurationIncludesItsLookup) {
  // The lookup takes 250 ms by the hand clock.
  struct SlowNames final : NamesOnly {
    HandClock& hand;
    explicit SlowNames(HandClock& clock) : hand(clock) {}
    std::optional<std::string> ReverseLookup(std::uint32_t) override {
      std::lock_guard guard(hand.lock);
      // The lookup moves the hand clock 250 ms forward, so the logged 254 = 4 + 250 shows the
      // duration is taken after the lookup.
      hand.now += 250ms;
      return "slow";
    }
  } slow(hand);
  LogClientRequest(clientLog, slow, Address(10, 0, 0, 1), "x", hand.now - 4ms, hand.Clock());
  EXPECT_EQ(clientLog.Rows().at(0)[kLogDurationColumn], "254");
}

// A resolver that holds every lookup until `expected` lookups are under way, so that requests
// are sure to meet between their first look at the log and their edit after the lookup.
class GatedNames final : public NamesOnly {
 public:
  explicit GatedNames(int expected) : expected_(expected) {}
  std::optional<std::string> ReverseLookup(std::uint32_t) override {
    std::unique_lock guard(lock_);
    // Each lookup counts itself and wakes the others, then waits until expected lookups have
    // begun. With 2 expected, both callers are inside the lookup at the same moment, which means
    // both found no row before either edited the log.
    ++started_;
    changed_.notify_all();
    // Bounded, so that an implementation that looks up fewer times fails instead of hanging.
    changed_.wait_for(guard, 10s, [&] { return started_ >= expected_; });
    return "gated";
  }
  int Started() {
    std::lock_guard guard(lock_);
    return started_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int started_ = 0;
  const int expected_;
};

TEST_F(ClientLogTest, FirstRequestsFromOneAddressAtTheSameMomentMakeOneRow) {
  // Both handlers block in the lookup until both have started, and then both edit. One row must
  // result, with a count of 2 and a duration of 3 + 3 = 6.
  GatedNames names(2);
  const ClientLogClock clock = hand.Clock();
  std::vector<std::thread> handlers;
  for (int i = 0; i < 2; ++i) {
    handlers.emplace_back(
        [&] { LogClientRequest(clientLog, names, Address(10, 0, 0, 5), "x", hand.now - 3ms, clock); });
  }
  for (std::thread& handler : handlers) handler.join();
  EXPECT_EQ(names.Started(), 2) << "both requests found no row, so both looked the name up";
  const ClientLogRows log = clientLog.Rows();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0][kLogRequestsColumn], "2");
  EXPECT_EQ(log[0][kLogDurationColumn], "6");
  EXPECT_EQ(log[0][kLogDeviceNameColumn], "gated");
}

// Ends the process if a test has not finished within its deadline: a deadlock would otherwise
// hold the whole run.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds deadline)
      : thread_([this, deadline] {
          std::unique_lock guard(lock_);
          // Waits for the finished flag for up to the deadline. If it does not come, the whole
          // process ends, because a deadlocked thread could not be joined.
          if (!done_.wait_for(guard, deadline, [&] { return finished_; })) {
            std::fprintf(stderr, "deadlock: the test did not finish within its deadline\n");
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      // The flag is set under the lock before the wake-up, so the waiting predicate sees it and
      // the thread returns in time to be joined.
      std::lock_guard guard(lock_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::mutex lock_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

// Request handlers log and test the address list while the user adds, fills, removes and scrolls
// rows and the scroller follows: no request may be lost, no address may get two rows, and nobody
// may wait for anybody for good.
TEST(ClientLogConcurrencyTest, HandlersLogEveryRequestWhileTheListIsEditedAndScrolled) {
  // Peers are chosen by (h + r) % 8. Each handler's 100 requests split 13/12 over the eight
  // addresses, but with 64 = 8 × 8 handlers the shifts even out, so each address gets 64 × 100 / 8
  // = 800 requests.
  constexpr int kHandlers = 64, kRequestsEach = 100;
  const std::uint32_t addresses[8] = {Address(192, 168, 1, 1), Address(192, 168, 1, 2), Address(10, 0, 0, 1),
                                      Address(10, 0, 0, 2),    Address(127, 0, 0, 1),   Address(0, 0, 0, 0),
                                      Address(172, 16, 5, 4),  Address(192, 168, 1, 10)};
  Watchdog watchdog(120s);
  fakes::FakeUi ui;
  WindowClientLog windowLog(ui);
  fakes::FakeNetwork network;
  network.names[Address(127, 0, 0, 1)] = "localhost";
  network.names[Address(10, 0, 0, 1)] = "nas";
  ImageTable images;
  AddressScrollState scroll;
  ASSERT_TRUE(ui.OpenMainWindow("t", kMainClientWidth, kMainClientHeight));
  CreateMainWindowControls(ui, images);
  const Tick start{};
  // Every request starts at start and the clock always reads start + 3 ms, so each request
  // measures 3 ms and each row totals 800 × 3 = 2400.
  const ClientLogClock clock{[&] { return start + 3ms; }, [] { return TimeOfDay{12, 34, 56}; }};

  std::atomic<bool> stopScroller{false};
  std::thread scroller([&] {
    AddressScrollerOptions options;
    options.keepPolling = [&] { return !stopScroller.load(); };
    // Short real sleeps keep the scroller polling the bar often while rows change under it.
    options.sleep = [](std::chrono::milliseconds) { std::this_thread::sleep_for(1ms); };
    RunAddressScroller(ui, scroll, options);
  });

  // The handlers spin until go is set, so they start together with the editing loop below.
  std::atomic<bool> go{false};
  std::atomic<int> finished{0};
  std::atomic<int> missingControls{0};
  std::vector<std::thread> handlers;
  for (int h = 0; h < kHandlers; ++h) {
    handlers.emplace_back([&, h] {
      while (!go.load()) std::this_thread::yield();
      for (int r = 0; r < kRequestsEach; ++r) {
        const std::uint32_t peer = addresses[(h + r) % 8];
        {
          // The listed-addresses test: every row reached holds its controls while the lock is held.
          std::lock_guard guard(AddressListLock());
          for (const AddressRow* row = AddressRowList.load(); row; row = row->next) {
            if (!ui.Has(row->addressField) || !ui.Has(row->removeButton)) ++missingControls;
            (void)ui.AddressValue(row->addressField);
          }
        }
        LogClientRequest(windowLog, network, peer, "Mozilla/5.0 (Android; x)", start, clock);
      }
      ++finished;
    });
  }

  // The user, on this thread, as the main loop would run the rules.
  int step = 0;
  go = true;
  while (finished.load() < kHandlers) {
    AddAddressRow(ui, images, scroll);
    AddressRow* last = nullptr;
    int rows = 0;
    {
      std::lock_guard guard(AddressListLock());
      // Only this thread removes rows, so last stays valid after the lock is released.
      for (AddressRow* row = AddressRowList.load(); row; row = row->next, ++rows) last = row;
    }
    if (last) ui.TypeAddress(last->addressField, addresses[step % 8] | 1u);
    if (rows > 5 || step % 3 == 0) {
      int remove = 0;
      {
        std::lock_guard guard(AddressListLock());
        AddressRow* head = AddressRowList.load();
        // Odd steps remove the head and even steps remove the bottom row. A removal happens
        // whenever more than five rows exist, and on every third step.
        if (head) remove = (step % 2 ? head : last)->removeButton;
      }
      if (remove) ScanAddressRows(ui, network, scroll, remove);
    }
    // Each step moves the bar to (step × 37) % 1000, so the scroller keeps finding new positions
    // to follow.
    ui.Scroll(kAddressScroll, (step * 37) % 1000);
    ++step;
  }
  for (std::thread& handler : handlers) handler.join();
  stopScroller = true;
  scroller.join();

  EXPECT_EQ(missingControls.load(), 0);
  const ClientLogRows log = ui.Log();
  // Eight rows, one per address, show that no request made a second row for its address.
  ASSERT_EQ(log.size(), 8u);
  std::set<std::string> seen;
  for (const ClientLogRow& row : log) {
    SCOPED_TRACE(row[kLogAddressColumn]);
    seen.insert(row[kLogAddressColumn]);
    EXPECT_EQ(row[kLogRequestsColumn], "800");
    EXPECT_EQ(row[kLogDurationColumn], "2400");
    EXPECT_EQ(row[kLogTimeColumn], "12:34:56");
    EXPECT_EQ(row[kLogDeviceTypeColumn], "Android (Mozilla/5.0)");
    const std::string name = row[kLogAddressColumn] == "127.0.0.1"  ? "localhost"
                             : row[kLogAddressColumn] == "10.0.0.1" ? "nas"
                                                                    : "<unknown>";
    EXPECT_EQ(row[kLogDeviceNameColumn], name);
  }
  std::set<std::string> expected;
  for (std::uint32_t address : addresses) expected.insert(DottedAddress(address));
  EXPECT_EQ(seen, expected);
  EXPECT_GT(step, 0);

  // The rows are freed by hand, since this test has no fixture to do it.
  for (AddressRow* row = AddressRowList.load(); row;) delete std::exchange(row, row->next);
  AddressRowList = nullptr;
}

}  // namespace
}  // namespace tv
