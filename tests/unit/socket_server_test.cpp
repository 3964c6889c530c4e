// The server's poll and its connection table on real loopback sockets: clients that half-close,
// reset or go silent, and what the server keeps of them afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "assets/catalogue.h"
#include "server/client_log.h"
#include "shared/text.h"
#include "unit/loopback_server.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using loopback::Body;
using loopback::Client;
using loopback::WaitFor;

bool IsWholeAnswer(const std::string& answer) {
  const std::size_t end = answer.find("\r\n\r\n");
  const std::size_t at = answer.find("Content-Length: ");
  return answer.starts_with("HTTP/1.1 200 OK\r\n") && end != std::string::npos && at < end &&
         answer.size() == end + 4 + std::stoul(answer.substr(at + 16));
}

const std::string kPress = "GET /host?m=vu HTTP/1.1\r\nHost: pc\r\nUser-Agent: Phone/1.0 (Android; x)\r\n\r\n";
constexpr std::size_t kBigFileBytes = 24 * 1024 * 1024;

class HalfClosingClients : public loopback::ServerTest {
 protected:
  HalfClosingClients() { pollPause_ = 0us; }
  void SetUp() override {
    loopback::ServerTest::SetUp();
    if (HasFatalFailure()) return;
    ui.SetChecked(kAllowAllBox, true);
  }
  void MakeFiles() override {
    std::ofstream big(Folder() / "work" / "big.png", std::ios::binary);
    for (std::size_t i = 0; i < kBigFileBytes; ++i) big.put(static_cast<char>('a' + i % 26));
  }
  std::int64_t LoggedRequests() {
    std::int64_t sum = 0;
    for (const ClientLogRow& row : ui.Log()) sum += ReadDecimal(row[kLogRequestsColumn]);
    return sum;
  }
};

TEST_F(HalfClosingClients, GetTheirWholeAnswer) {
  struct Case {
    const char* name;
    std::string request;
    std::size_t readBeforeHangUp;  // answer bytes read before the client shuts down its sending side
    int clients, together, steady;
  };
  const Case cases[] = {
      {"right after the request, one at a time", kPress, 0, 400, 1, 0},
      {"right after the request, two at a time beside eight steady clients", kPress, 0, 400, 2, 8},
      {"in the middle of a slow answer", "GET /big.png HTTP/1.1\r\n\r\n", 256 * 1024, 10, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t loggedBefore = LoggedRequests();
    std::atomic<bool> steadyGoOn{true};
    std::atomic<int> steadyAsked{0}, steadyAnswered{0};
    std::vector<std::thread> steady;
    for (int s = 0; s < c.steady; ++s) {
      steady.emplace_back([&] {
        while (steadyGoOn) {
          ++steadyAsked;
          steadyAnswered += IsWholeAnswer(Ask(kPress));
        }
      });
    }
    std::atomic<int> next{0}, answered{0};
    std::vector<std::thread> halfClosers;
    for (int t = 0; t < c.together; ++t) {
      halfClosers.emplace_back([&] {
        for (int n = next++; n < c.clients; n = next++) {
          Client client(port_);
          client.Send(c.request);
          if (c.readBeforeHangUp > 0) {
            std::string first = client.ReadBytes(c.readBeforeHangUp);
            client.HangUp();
            // The server's look sees the end of the client's stream while its answer is still on its way.
            std::this_thread::sleep_for(20ms);
            answered += Body(first + client.ReadAnswer(10s)).size() == kBigFileBytes;
          } else {
            client.HangUp();
            answered += IsWholeAnswer(client.ReadAnswer());
          }
        }
      });
    }
    for (std::thread& t : halfClosers) t.join();
    steadyGoOn = false;
    for (std::thread& t : steady) t.join();
    EXPECT_EQ(answered, c.clients);
    EXPECT_EQ(steadyAnswered, steadyAsked);
    const std::int64_t expected = loggedBefore + c.clients + steadyAsked;
    EXPECT_TRUE(WaitFor([&] { return LoggedRequests() >= expected; }, 30s));
    EXPECT_EQ(LoggedRequests(), expected);
  }
}

}  // namespace
}  // namespace tv
