// The portable server core natively: the program's server, request intake, routes and client log
// on the socket network adapter over the posix primitives, with access settings that admit
// everybody, a client log kept in memory and keys that only count.
// A poller thread plays the main loop's part; handlers run on reusable threads that grow in
// number as needed, as the Windows program's thread pool does.
//
//   native_core_server [LIFETIME_SECONDS]
//
// Listens on a port the system picks and prints "listening port=N". Ends at "quit" or the end of
// its input (or after its lifetime, default 900 s) and prints the client log's request count for
// 127.0.0.1 and the media keys pressed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "platform/socket_network.h"
#include "shared/text.h"
#include "server/client_log.h"
#include "server/web_server.h"

namespace {

using namespace tv;

// The window's part: everybody is allowed; the log is kept.
class AllowEverybody final : public AccessSettings {
 public:
  bool IsTicked(AccessMode mode) override { return mode == AccessMode::Everybody; }
  std::uint32_t RowAddress(const AddressRow&) override { return 0; }
  std::uint32_t RangeFrom() override { return 0; }
  std::uint32_t RangeTo() override { return 0; }
};

class KeptLog final : public ClientLogSink {
 public:
  void Edit(const std::function<void(ClientLogRows&)>& edit) override {
    std::lock_guard guard(lock_);
    edit(rows_);
  }
  long long RequestsOf(const std::string& address) {
    std::lock_guard guard(lock_);
    for (const ClientLogRow& row : rows_) {
      if (row[kLogAddressColumn] == address) return ReadDecimal(row[kLogRequestsColumn]);
    }
    return 0;
  }

 private:
  std::mutex lock_;
  ClientLogRows rows_;
};

class CountingKeys final : public Keys {
 public:
  void SendMediaKey(std::uint16_t) override { ++pressed; }
  std::atomic<long long> pressed{0};
};

// Reusable handler threads: a job goes to a waiting thread, or to a new one when none waits,
// so requests are served in parallel without a fixed limit.
class GrowingPool {
 public:
  void Start(std::function<void()> job) {
    std::lock_guard guard(lock_);
    jobs_.push_back(std::move(job));
    if (jobs_.size() <= waiting_) {
      wake_.notify_one();
    } else {
      std::thread([this] { Work(); }).detach();
    }
  }

 private:
  void Work() {
    std::unique_lock guard(lock_);
    for (;;) {
      ++waiting_;
      wake_.wait(guard, [this] { return !jobs_.empty(); });
      --waiting_;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      guard.unlock();
      job();
      guard.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t waiting_ = 0;
};

// The network as the poller sees it, telling it whether the latest poll found anything.
class WatchedNetwork final : public Network {
 public:
  explicit WatchedNetwork(Network& inner) : inner_(inner) {}
  ServerEvent lastEvent = ServerEvent::Nothing;

  void StartSockets() override { inner_.StartSockets(); }
  void CleanupSockets() override { inner_.CleanupSockets(); }
  bool CreateServer(int port) override { return inner_.CreateServer(port); }
  void CloseServer() override { inner_.CloseServer(); }
  int ServerPort() override { return inner_.ServerPort(); }
  ServerEvent PollServer() override { return lastEvent = inner_.PollServer(); }
  ClientId EventClient() override { return inner_.EventClient(); }
  void CloseClient(ClientId client) override { inner_.CloseClient(client); }
  int Receive(ClientId client, std::span<unsigned char> buffer) override { return inner_.Receive(client, buffer); }
  int Peek(ClientId client, std::span<unsigned char> buffer) override { return inner_.Peek(client, buffer); }
  void WaitReadable(ClientId client, int timeoutMs) override { inner_.WaitReadable(client, timeoutMs); }
  int Send(ClientId client, std::span<const unsigned char> bytes) override { return inner_.Send(client, bytes); }
  std::uint32_t PeerAddress(ClientId client) override { return inner_.PeerAddress(client); }
  std::string HostName() override { return inner_.HostName(); }
  std::optional<std::string> ReverseLookup(std::uint32_t address) override { return inner_.ReverseLookup(address); }

 private:
  Network& inner_;
};

}  // namespace

int main(int argc, char** argv) {
  const int lifetime = argc > 1 ? std::max(1, std::atoi(argv[1])) : 900;
  AllowEverybody access;
  KeptLog log;
  SocketNetwork sockets;
  WatchedNetwork network(sockets);
  CountingKeys keys;
  GrowingPool pool;
  ServerSetup ports{access, log, network, keys, [&pool](std::function<void()> job) { pool.Start(std::move(job)); }};
  // 0: a port the system picks.
  if (!StartServer(ports, 0)) {
    std::fprintf(stderr, "native_core_server: the server did not start\n");
    return 1;
  }
  std::printf("listening port=%d\n", network.ServerPort());
  std::fflush(stdout);

  // The main loop's part. The Windows loop's wait ends on network activity; the posix
  // primitives have no such signal, so a poll that found nothing is followed by a short pause instead.
  std::atomic<bool> polling{true};
  std::thread poller([&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(lifetime);
    while (polling && std::chrono::steady_clock::now() < end) {
      PollServerOnce(ports);
      if (network.lastEvent == ServerEvent::Nothing) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    polling = false;
  });
  std::thread([&] {
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
    }
    polling = false;
  }).detach();
  while (polling) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  poller.join();
  // Handlers still under way finish first.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::printf("count=%lld keys=%lld\n", log.RequestsOf("127.0.0.1"), keys.pressed.load());
  std::fflush(stdout);
  std::_Exit(0);
}
