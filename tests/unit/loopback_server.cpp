/*
 * Provides the loopback test harness. `Body` strips an HTTP answer's head, and `HandlerThreads`
 * runs each handler on a detached thread while counting how many are still running. `ServerTest`
 * works in a temporary folder: it starts the program, starts the server with the port spin set to
 * 0 and reads back the port the server got, then polls the server from a background thread. In
 * teardown, polling stops and the server closes before waiting for handlers, because they capture
 * the fixture.
 */
#include "unit/loopback_server.h"

#include <unistd.h>

#include <cstdlib>

#include "app/main_window.h"
#include "shared/program_state.h"
#include "server/client_log.h"

namespace tv::loopback {

std::string Body(const std::string& answer) {
  const std::size_t end = answer.find("\r\n\r\n");
  // With no blank line there is no body, so an empty string comes back.
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

void HandlerThreads::Start(std::function<void()> body) {
  {
    // Counting before the thread exists means `WaitUntilNoneRuns` cannot see zero between `Start`
    // returning and the body beginning.
    std::lock_guard guard(lock_);
    ++running_;
    ++started_;
  }
  std::thread([this, body = std::move(body)] {
    body();
    // The lock is taken only after the body, so handlers never run while holding it.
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
  // The process id in the name keeps concurrent test processes out of each other's folders.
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
    // This is a lock-free maximum. On failure `compare_exchange_weak` reloads `longest`, so the
    // loop ends once the stored value is at least this head's size.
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
    // Aborting keeps a detached handler from using the fixture after it is destroyed.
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

std::vector<RequestContext> ServerTest::Logged() {
  std::lock_guard guard(loggedLock_);
  return logged_;
}

}  // namespace tv::loopback
