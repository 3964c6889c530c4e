// The program's two ways to start work off the main thread: a thread of its own (the status
// animator, the update check, the address scroller) and the handlers' pool. Every body handed in
// must run, also on a busy machine while earlier ones are ending: a lost status animator once left
// the status picture empty. The busy machine is made here: two threads spin while the bodies start.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/threads_win32.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

struct Starter {
  const char* name;
  void (*start)(std::function<void()>);
};
void PrintTo(const Starter& starter, std::ostream* out) { *out << starter.name; }

class ThreadStarts : public ::testing::TestWithParam<Starter> {};

TEST_P(ThreadStarts, EveryBodyRunsWhileOthersEndOnABusyMachine) {
  // Enough starts that a starter losing one in a thousand is seen more often than not (mingw's
  // detached std::thread failed here three runs in four).
  constexpr int kStarts = 2000;
  std::atomic<bool> busy{true};
  std::vector<std::thread> spinners;
  for (int i = 0; i < 2; ++i) {
    spinners.emplace_back([&busy] {
      while (busy.load(std::memory_order_relaxed)) {
      }
    });
  }
  auto ran = std::make_shared<std::atomic<int>>(0);
  for (int i = 0; i < kStarts; ++i) GetParam().start([ran] { ran->fetch_add(1); });
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (ran->load() < kStarts && std::chrono::steady_clock::now() < deadline) Sleep(10);
  // A lost body never comes: a little longer for a late one, then the count.
  Sleep(100);
  busy = false;
  for (std::thread& spinner : spinners) spinner.join();
  EXPECT_EQ(ran->load(), kStarts) << "bodies that never ran";
}

INSTANTIATE_TEST_SUITE_P(Win32, ThreadStarts,
                         ::testing::Values(Starter{"OwnThread", StartOwnThread},
                                           Starter{"PooledThread", StartPooledThread}),
                         [](const ::testing::TestParamInfo<Starter>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tv
