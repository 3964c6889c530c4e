#include "unit/loopback_server.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "app/main_window.h"
#include "shared/program_state.h"
#include "server/client_log.h"
#include "shared/text.h"

namespace tv::loopback {

namespace {

int EntriesIn(const char* folder) {
  const std::filesystem::directory_iterator entries(folder);
  return static_cast<int>(std::distance(begin(entries), end(entries)));
}

}  // namespace

int OpenFiles() { return EntriesIn("/proc/self/fd"); }
int Threads() { return EntriesIn("/proc/self/task"); }

bool RaiseFileLimit(std::size_t wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur >= wanted) return true;
  limit.rlim_cur = std::min<rlim_t>(wanted, limit.rlim_max);
  return setrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= wanted;
}

void HandlerThreads::Start(std::function<void()> body) {
  {
    std::lock_guard guard(lock_);
    ++running_;
    ++started_;
  }
  std::thread([this, body = std::move(body)]() mutable {
    body();
    // The work goes before the handler counts as ended: what it holds may call into the fixture.
    body = nullptr;
    std::lock_guard guard(lock_);
    --running_;
    ended_.notify_all();
  }).detach();
}

bool HandlerThreads::WaitUntilNoneRuns(std::chrono::milliseconds timeout) {
  std::unique_lock guard(lock_);
  return ended_.wait_for(guard, timeout, [this] { return running_ == 0; });
}

int HandlerThreads::Started() {
  std::lock_guard guard(lock_);
  return started_;
}

void ServerTest::SetUp() {
  folder_ = std::filesystem::temp_directory_path() / ("tastovolant_loopback_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder_ / "work" / "GFX");
  MakeFiles();
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(folder_ / "work");

  ASSERT_TRUE(program_.StartUp());
  ServerRunning = 0;
  ports_.startHandler = [this](std::function<void()> body) { handlers_.Start(std::move(body)); };
  // The handler logs each request itself; its reverse lookups go to the harness's fake network.
  ports_.nameLookups = &network;
  ports_.requestLogged = [this](const RequestContext& request) {
    std::size_t longest = longestHead_;
    while (request.head.size() > longest && !longestHead_.compare_exchange_weak(longest, request.head.size())) {
    }
    std::lock_guard guard(loggedLock_);
    logged_.push_back(request);
  };
  ui.TypeSpin(kPortSpin, 0);
  StartStopServer(ui, ports_);
  ASSERT_EQ(ServerRunning, 1);
  port_ = sockets_.ServerPort();
  ASSERT_GT(port_, 0);
  polling_ = true;
  poller_ = std::thread([this] {
    while (polling_) {
      PollServerOnce(ports_);
      std::this_thread::sleep_for(pollPause_);
    }
  });
}

void ServerTest::TearDown() {
  StopPolling();
  if (ServerRunning) StartStopServer(ui, ports_);
  // Closing the server wakes every handler; one still running after this would use a dead
  // fixture.
  if (!handlers_.WaitUntilNoneRuns(std::chrono::seconds(60))) {
    ADD_FAILURE() << "handlers still run after the server closed";
    std::abort();
  }
  if (!previous_.empty()) std::filesystem::current_path(previous_);
  std::filesystem::remove_all(folder_);
  AddressRowList = nullptr;
}

void ServerTest::StopPolling() {
  polling_ = false;
  if (poller_.joinable()) poller_.join();
}

std::string ServerTest::Ask(std::string_view request, const char* source) {
  Client client(port_, source);
  EXPECT_TRUE(client.Connected());
  client.Send(request);
  return client.ReadAnswer();
}

std::map<std::string, std::int64_t> ServerTest::RequestsPerAddress() {
  std::map<std::string, std::int64_t> counts;
  for (const ClientLogRow& row : ui.Log()) counts[row[kLogAddressColumn]] += ReadDecimal(row[kLogRequestsColumn]);
  return counts;
}

std::int64_t ServerTest::LoggedRequests() {
  std::int64_t sum = 0;
  for (const auto& [address, count] : RequestsPerAddress()) sum += count;
  return sum;
}

std::vector<RequestContext> ServerTest::Logged() {
  std::lock_guard guard(loggedLock_);
  return logged_;
}

}  // namespace tv::loopback
