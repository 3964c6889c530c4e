// Hostile update servers against the update check, on real loopback sockets (and one scripted
// connection): every case is bounded in connections, bytes and time.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fakes/fake_program.h"
#include "platform/socket_tcp_client.h"
#include "update/fetch_client.h"
#include "update/update_checker.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A loopback listener that plays `behaviour` on every connection it accepts, one at a time, until
// finished; the behaviour gets the socket and bounds its own traffic.
class HostileServer {
 public:
  explicit HostileServer(std::function<void(int)> behaviour) : behaviour_(std::move(behaviour)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback listener";
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        ++connections_;
        behaviour_(connection);
        close(connection);
      }
    });
  }
  ~HostileServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  [[nodiscard]] int Port() const { return port_; }
  [[nodiscard]] int Connections() const { return connections_; }

 private:
  std::function<void(int)> behaviour_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// What one connection of a hostile server saw.
struct Played {
  std::size_t sent = 0;
  bool clientClosed = false;  // the client hung up before the server stopped
};

// Reads the request head, then sends `first` and `filler` over and over until the client stops
// taking them or `limit` bytes went out; with no filler it waits for the client to hang up. Every
// wait is bounded, so a client that neither reads nor closes ends the play too.
Played Play(int connection, const std::string& first, const std::string& filler, std::size_t limit) {
  Played played;
  std::string request;
  char block[512];
  const auto readBy = Clock::now() + 5s;
  while (request.find("\r\n\r\n") == std::string::npos && Clock::now() < readBy) {
    pollfd p{connection, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    const ssize_t got = recv(connection, block, sizeof block, 0);
    if (got <= 0) return played;
    request.append(block, static_cast<std::size_t>(got));
  }
  const auto sendAll = [&](const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      pollfd p{connection, POLLOUT, 0};
      if (poll(&p, 1, 5000) <= 0) return false;
      const ssize_t n = send(connection, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) {
        played.clientClosed = true;
        return false;
      }
      at += static_cast<std::size_t>(n);
      played.sent += static_cast<std::size_t>(n);
    }
    return true;
  };
  if (!sendAll(first)) return played;
  if (filler.empty()) {
    pollfd p{connection, POLLIN, 0};
    played.clientClosed = poll(&p, 1, 5000) > 0 && recv(connection, block, sizeof block, 0) <= 0;
    return played;
  }
  while (played.sent < limit && sendAll(filler)) {
  }
  return played;
}

constexpr std::size_t kTrafficLimit = 64 * 1024 * 1024;

struct HostileUpdateServers : ::testing::Test {
  fakes::FakeUi ui;
  fakes::FakeShell shell;
  fakes::FakeFileDigest files;
  SocketTcpConnector connector;

  // The whole update check, on a thread of its own as the program runs it.
  void Check(const FetchOptions& options) {
    std::thread checker([&] {
      CheckForUpdates(UpdatePorts{ui, shell, connector, files}, "http://127.0.0.1", options);
    });
    checker.join();
  }
};

TEST_F(HostileUpdateServers, NoneOfThemGetsAPromptOrMoreThanItsBoundsHold) {
  const std::string manifest = "ok|9.9|missing.dll|1|0cc175b9c0f1b6a831c399e269772661||";
  const std::string declared = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(manifest.size()) + "\r\n\r\n";
  struct Case {
    const char* name;
    std::string first, filler;
    bool prompts;
    int connections;  // the attempts the server saw
  };
  const Case cases[] = {
      // An honest server, to show that the check reaches its prompt here.
      {"honest", declared + manifest, "", true, 1},
      {"huge Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", "x", false, 1},
      {"Content-Length beyond 64 bits", "HTTP/1.1 200 OK\r\nContent-Length: 184467440737095516160\r\n\r\n", "x", false,
       1},
      {"endless head", "HTTP/1.1 200 OK\r\n", "X-Endless: aaaaaaaaaaaaaaaa\r\n", false, 1},
      {"endless body", "HTTP/1.1 200 OK\r\n\r\n", manifest, false, 1},
      {"redirect loop", "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1/loop\r\n\r\n", "", false, kFetchAttempts},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.messages.clear();
    std::vector<Played> played;
    {
      HostileServer server(
          [&](int connection) { played.push_back(Play(connection, c.first, c.filler, kTrafficLimit)); });
      FetchOptions options;
      options.port = server.Port();
      options.pause = [](int) { std::this_thread::sleep_for(1ms); };
      Check(options);
    }
    EXPECT_EQ(ui.messages.size(), c.prompts ? 1u : 0u);
    EXPECT_TRUE(shell.opened.empty() && shell.started.empty());
    ASSERT_EQ(played.size(), static_cast<std::size_t>(c.connections));
    for (const Played& connection : played) {
      EXPECT_TRUE(connection.clientClosed) << "the check hung up";
      // What the loopback buffers hold beside what the check read: far below the traffic limit
      // that a check without bounds would have taken in.
      EXPECT_LT(connection.sent, kTrafficLimit / 2);
    }
  }
}

TEST_F(HostileUpdateServers, AServerSendingAByteEveryFourSecondsHoldsOnlyItsOwnThread) {
  // The server's clock is the check's own idle pauses: a byte every 4 s of them, for 30 minutes,
  // then it hangs up and takes no more connections.
  const std::string head = "HTTP/1.1 200 OK\r\nX-Slow: " + std::string(450, 'a');
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  int connection = -1, trickled = 0, failedSends = 0;
  long long pausedMs = 0, nextByteMs = 0;
  FetchOptions options;
  options.port = ntohs(address.sin_port);
  options.pause = [&](int ms) {
    pausedMs += ms;
    if (connection == -1) connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0 || pausedMs < nextByteMs) return;
    if (trickled < static_cast<int>(head.size())) {
      // A check that gave up on this connection would make these fail.
      if (send(connection, head.data() + trickled++, 1, MSG_NOSIGNAL) != 1) ++failedSends;
      nextByteMs = pausedMs + 4000;
      return;
    }
    close(connection);
    close(listener);
    connection = listener = -2;
  };
  Check(options);
  if (listener >= 0) close(listener);
  if (connection >= 0) close(connection);
  EXPECT_EQ(trickled, static_cast<int>(head.size()));
  EXPECT_EQ(failedSends, 0) << "each byte restarted the check's wait on the same connection";
  EXPECT_GE(pausedMs, 4000LL * static_cast<long long>(head.size() - 1));
  EXPECT_TRUE(ui.messages.empty());
}

// A Location line with a lone line feed used to carry the rest of the line into the next request,
// so a server could add headers to a request sent to another host.
TEST(HostileUpdateServer, ARedirectCannotSmuggleALineIntoTheNextRequest) {
  fakes::ScriptedConnector connector(
      {fakes::Answering("HTTP/1.1 302 Found\r\nLocation: http://mirror.test/u\nX-Injected: 1\r\n\r\n"),
       fakes::Answering("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")});
  FetchResult request;
  request.url = "http://update.test/update.php";
  FetchOptions options;
  options.pause = [](int) {};
  const std::optional<FetchResult> result = FetchUrl(connector, request, options);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->url, "mirror.test/u");
  ASSERT_EQ(connector.log.requests.size(), 2u);
  EXPECT_EQ(connector.log.requests[1],
            "GET /u HTTP/1.1\r\nHost: mirror.test\r\nUser-Agent: Zorvane Updater (Tastovolant)\r\n\r\n");
}

}  // namespace
}  // namespace tv
