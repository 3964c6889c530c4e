// Hostile clients against the web server on real loopback sockets: the socket network adapter,
// the program's window on fakes, and the client log kept as the program keeps it. Every case is
// bounded in connections, bytes and time.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "app/main_window.h"
#include "assets/catalogue.h"
#include "server/client_log.h"
#include "server/web_server.h"
#include "shared/program_state.h"
#include "shared/text.h"
#include "unit/loopback_server.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using loopback::Body;
using loopback::Client;
using loopback::IsWholeAnswer;
using loopback::OpenFiles;
using loopback::RaiseFileLimit;
using loopback::Threads;
using loopback::WaitFor;

const std::string kPress = "GET /host?m=vu HTTP/1.1\r\nHost: pc\r\nUser-Agent: Phone/1.0 (Android; x)\r\n\r\n";
constexpr std::size_t kBigFileBytes = 8 * 1024 * 1024;

// The loopback server polled briskly, with everybody allowed, and the fixture's own count of
// open files and threads to see that an attack leaves nothing behind.
class HostileClients : public loopback::ServerTest {
 protected:
  HostileClients() { pollPause_ = 50us; }
  void SetUp() override {
    ASSERT_TRUE(RaiseFileLimit(4096)) << "the cap case needs room for 2 x 1025 sockets";
    loopback::ServerTest::SetUp();
    if (HasFatalFailure()) return;
    ui.SetChecked(kAllowAllBox, true);
    filesBefore_ = OpenFiles();
    threadsBefore_ = Threads();
  }
  void MakeFiles() override {
    std::ofstream(Folder() / "work" / "GFX" / "pp_0.png", std::ios::binary) << "PNG";
    std::ofstream big(Folder() / "work" / "big.png", std::ios::binary);
    for (std::size_t i = 0; i < kBigFileBytes; ++i) big.put(static_cast<char>('a' + i % 26));
  }

  // Every handler ended, the server knows no connection (its clients have all gone), and it holds
  // no more sockets or threads than before the attack.
  [[nodiscard]] bool Recovered() {
    return handlers_.WaitUntilNoneRuns(30s) && WaitFor(
                                                   [&] {
                                                     return sockets_.Connections() == 0 &&
                                                            OpenFiles() <= filesBefore_ && Threads() <= threadsBefore_;
                                                   },
                                                   10s);
  }
  std::string RecoveryReport() {
    return "connections " + std::to_string(sockets_.Connections()) + ", open files " + std::to_string(OpenFiles()) +
           " (before " + std::to_string(filesBefore_) + "), threads " + std::to_string(Threads()) + " (before " +
           std::to_string(threadsBefore_) + ")";
  }
  std::string HostFrame() {
    std::string frame(assets::AsText(assets::kHostFrame));
    return frame.replace(frame.find("HOST"), 4, sockets_.HostName());
  }

 private:
  int filesBefore_ = 0, threadsBefore_ = 0;
};

TEST_F(HostileClients, SlowClientsDoNotHoldUpAPhonesPresses) {
  // 500 connections each dribbling a request, a byte every 200 ms: 5 s of attack.
  constexpr int kSlowClients = 500;
  const std::string slowRequest = "GET /error.png HTTP/1.1\r\n\r\n";
  std::vector<std::unique_ptr<Client>> slow;
  for (int i = 0; i < kSlowClients; ++i) {
    slow.push_back(std::make_unique<Client>(port_));
    ASSERT_TRUE(slow.back()->Connected());
  }
  std::atomic<bool> dribbling{true};
  std::thread dribbler([&] {
    const auto start = Clock::now();
    for (std::size_t i = 0; i < slowRequest.size(); ++i) {
      for (auto& client : slow) client->Send(slowRequest.substr(i, 1));
      std::this_thread::sleep_until(start + (i + 1) * 200ms);
    }
    dribbling = false;
  });

  int answered = 0, duringAttack = 0;
  for (int press = 0; press < 200; ++press) {
    const std::string answer = Ask(kPress);
    if (IsWholeAnswer(answer) && Body(answer) == HostFrame()) ++answered;
    if (dribbling) ++duringAttack;
    std::this_thread::sleep_for(10ms);
  }
  dribbler.join();
  EXPECT_EQ(answered, 200);
  EXPECT_GT(duringAttack, 0) << "the presses came while the slow clients were sending";
  EXPECT_EQ(keys.Pressed(), std::vector<std::uint16_t>(200, 0xAF));

  int slowAnswered = 0;
  for (auto& client : slow) slowAnswered += Body(client->ReadAnswer()) == assets::AsText(assets::kErrorImage);
  EXPECT_EQ(slowAnswered, kSlowClients) << "the slow clients are served too, once their heads are whole";
  slow.clear();
  EXPECT_TRUE(Recovered()) << RecoveryReport();
  EXPECT_EQ(RequestsPerAddress(), (std::map<std::string, std::int64_t>{{"127.0.0.1", 200 + kSlowClients}}));
}

TEST_F(HostileClients, ConnectionsBeyondTheCapAreClosedAtOnceAndServiceComesBack) {
  constexpr int kCap = 1024;
  const int filesBefore = OpenFiles();
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < kCap; ++i) {
    idle.push_back(std::make_unique<Client>(port_));
    ASSERT_TRUE(idle.back()->Connected()) << i;
  }
  // Both ends of every connection are in this process: the server holds the cap once it has
  // accepted them all.
  ASSERT_TRUE(WaitFor([&] { return OpenFiles() >= filesBefore + 2 * kCap; }, 20s)) << OpenFiles();

  {
    Client beyond(port_);
    ASSERT_TRUE(beyond.Connected());
    EXPECT_TRUE(beyond.ServerClosed(5s)) << "the connection beyond the cap is closed at once";
  }
  EXPECT_FALSE(idle.front()->ServerClosed(0ms));
  EXPECT_FALSE(idle.back()->ServerClosed(0ms));

  idle.resize(kCap - 10);  // ten idle clients give up
  bool served = false;
  for (int attempt = 0; attempt < 200 && !served; ++attempt) {
    served = Body(Ask("GET / HTTP/1.1\r\n\r\n")) == assets::AsText(assets::kMainPage);
    if (!served) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(served) << "the server serves again once some connections closed";
  idle.clear();
  EXPECT_TRUE(Recovered()) << RecoveryReport();
}

TEST_F(HostileClients, ClientsThatResetMidRequestOrMidAnswerLeaveNothingBehind) {
  struct Case {
    const char* name;
    std::string sent;       // before the reset
    std::size_t readFirst;  // answer bytes read before the reset
  };
  const Case cases[] = {
      {"right after connecting", "", 0},
      {"inside the request line", "GET /host?m=v", 0},
      {"before the blank line", "GET /error.png HTTP/1.1\r\nHost: x\r\n", 0},
      {"before reading the answer", "GET /big.png HTTP/1.1\r\n\r\n", 0},
      {"in the middle of the answer", "GET /big.png HTTP/1.1\r\n\r\n", 256 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 10; ++round) {
      Client client(port_);
      ASSERT_TRUE(client.Connected());
      client.Send(c.sent);
      if (c.readFirst > 0) {
        EXPECT_GE(client.ReadBytes(c.readFirst).size(), c.readFirst);
      } else if (!c.sent.empty()) {
        std::this_thread::sleep_for(20ms);  // let a handler take up the request
      }
      client.Reset();
    }
    EXPECT_TRUE(Recovered()) << RecoveryReport();
    const std::string answer = Ask("GET /big.png HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(IsWholeAnswer(answer));
    EXPECT_EQ(Body(answer).size(), kBigFileBytes) << "the next client gets the whole file";
  }
}

TEST_F(HostileClients, HugeHeadsAreCutAtTheBoundAndTheConnectionClosed) {
  std::string lines = "GET /host?m=vu HTTP/1.1\r\n";
  for (int i = 0; lines.size() < 1024 * 1024; ++i) lines += "X-Padding-" + std::to_string(i) + ": aaaaaaaaaaaaaaaa\r\n";
  std::string tinyLinesThatFit = "GET / HTTP/1.1\r\n", tinyLinesOverTheBound = tinyLinesThatFit;
  for (int i = 0; i < 5000; ++i) {
    tinyLinesThatFit += "a\r\n";
    tinyLinesOverTheBound += "ab:\r\n";
  }
  tinyLinesThatFit += "\r\n";
  tinyLinesOverTheBound += "\r\n";
  const std::string page(assets::AsText(assets::kMainPage));

  struct Case {
    const char* name;
    std::string head;
    std::string body;  // of the answer; empty: no answer at all
    bool closed;       // the server closes the connection after it
  };
  const Case cases[] = {
      // The request line is whole, so the cut head is answered as it stands.
      {"1 MiB of header lines", lines, HostFrame(), true},
      {"1 MiB without a line end", "GET /" + std::string(1024 * 1024, 'a'), "", true},
      {"5,000 tiny header lines within the bound", tinyLinesThatFit, page, false},
      {"5,000 tiny header lines over the bound", tinyLinesOverTheBound, page, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    longestHead_ = 0;
    Client client(port_);
    ASSERT_TRUE(client.Connected());
    // The server stops reading at its bound: the rest is sent beside the answer being read.
    std::thread sender([&] { client.Send(c.head); });
    const std::string answer = client.ReadAnswer(5s);
    sender.join();
    EXPECT_EQ(Body(answer), c.body);
    EXPECT_EQ(answer.empty(), c.body.empty());
    EXPECT_EQ(client.ServerClosed(c.closed ? 3s : 300ms), c.closed);
    ASSERT_TRUE(handlers_.WaitUntilNoneRuns(30s));
    EXPECT_LE(longestHead_.load(), HeadLimits{}.maxBytes) << "the server never holds more than its bound";
    EXPECT_TRUE(IsWholeAnswer(Ask("GET / HTTP/1.1\r\n\r\n"))) << "the next client is served";
  }
  EXPECT_EQ(keys.Pressed(), std::vector<std::uint16_t>{0xAF}) << "only the whole request line pressed its key";
  EXPECT_TRUE(Recovered()) << RecoveryReport();
}

TEST_F(HostileClients, ARefusedClientStaysRefusedWhateverItClaims) {
  ui.SetChecked(kAllowAllBox, false);
  ControlPlan field;
  field.kind = ControlKind::AddressField;
  AddressRow row;
  row.addressField = ui.CreateControl(kAddressListPane, field);
  ui.TypeAddress(row.addressField, 0x0100007F);  // 127.0.0.1
  AddressRowList = &row;
  ui.TypeAddress(kRangeFromField, 0x0100007F);
  ui.TypeAddress(kRangeToField, 0x0100007F);

  const std::string refusal(assets::AsText(assets::kRefusalPage));
  const char* claims[] = {
      "X-Forwarded-For: 127.0.0.1",
      "X-Forwarded-For: 127.0.0.1, 127.0.0.5",
      "X-Real-IP: 127.0.0.1",
      "Forwarded: for=127.0.0.1",
      "Client-IP: 127.0.0.1",
      "True-Client-IP: 127.0.0.1",
      "X-Originating-IP: 127.0.0.1",
      "X-Client-IP: 127.0.0.1",
      "Host: 127.0.0.1",
  };
  for (int mode : {kAllowListBox, kAllowRangeBox}) {
    ui.SetChecked(kAllowListBox, mode == kAllowListBox);
    ui.SetChecked(kAllowRangeBox, mode == kAllowRangeBox);
    for (const char* claim : claims) {
      SCOPED_TRACE(std::string(mode == kAllowListBox ? "list: " : "range: ") + claim);
      const std::string header = std::string(claim) + "\r\n";
      EXPECT_EQ(Body(Ask("GET / HTTP/1.1\r\n" + header + "\r\n", "127.0.0.5")), refusal);
      EXPECT_NE(
          Body(Ask("GET /host?m=pp HTTP/1.1\r\n" + header + header + "\r\n", "127.0.0.5")).find("ZUGRIFF VERWEIGERT!"),
          std::string::npos);
    }
    EXPECT_EQ(Body(Ask("GET / HTTP/1.1\r\n\r\n", "127.0.0.1")), assets::AsText(assets::kMainPage))
        << "the address itself is allowed";
  }
  EXPECT_TRUE(keys.Pressed().empty());
  AddressRowList = nullptr;
}

TEST_F(HostileClients, AFloodFromEightAddressesIsAnsweredAndCountedExactly) {
  constexpr int kRequests = 20000, kClients = 64, kAddresses = 8;
  std::atomic<int> next{0}, answered{0}, presses{0};
  std::array<std::atomic<int>, kAddresses> sent{};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      const int address = c % kAddresses;
      const std::string source = "127.0.0." + std::to_string(2 + address);
      for (int n = next++; n < kRequests; n = next++) {
        const bool press = n % 10 == 0;
        Client client(port_, source.c_str());
        if (!client.Connected()) continue;
        ++sent[address];
        presses += press;
        client.Send(press ? kPress : "GET / HTTP/1.1\r\nUser-Agent: Flood/1.0 (X11; Linux)\r\n\r\n");
        answered += IsWholeAnswer(client.ReadAnswer());
      }
    });
  }
  for (std::thread& client : clients) client.join();

  int sentInAll = 0;
  for (const auto& count : sent) sentInAll += count;
  EXPECT_EQ(sentInAll, kRequests) << "every connection was accepted";
  EXPECT_EQ(answered, sentInAll);
  ASSERT_TRUE(WaitFor([&] { return LoggedRequests() >= sentInAll; }, 60s)) << LoggedRequests();
  EXPECT_TRUE(Recovered()) << RecoveryReport();
  std::map<std::string, std::int64_t> expected;
  for (int a = 0; a < kAddresses; ++a) expected["127.0.0." + std::to_string(2 + a)] = sent[a];
  EXPECT_EQ(RequestsPerAddress(), expected);
  EXPECT_EQ(ui.Log().size(), static_cast<std::size_t>(kAddresses));
  EXPECT_EQ(static_cast<int>(keys.Pressed().size()), presses.load());
}

// A second handler, started by a poll that saw a request before the first handler took it, used
// to log the empty request it found after the first was done: one request counted twice, and as
// "0.0.0.0" once the server had forgotten the connection.
TEST_F(HostileClients, AHandlerThatFindsNoRequestLogsNone) {
  EXPECT_TRUE(IsWholeAnswer(Ask(kPress)));
  ASSERT_TRUE(WaitFor([&] { return LoggedRequests() == 1; }, 5s));
  const ClientId forgotten = 0xF0F0F0F0;  // no connection of the server's
  RequestHandler(ports_, forgotten, 0x0100007F);
  ASSERT_TRUE(handlers_.WaitUntilNoneRuns(5s));
  EXPECT_EQ(RequestsPerAddress(), (std::map<std::string, std::int64_t>{{"127.0.0.1", 1}}));
}

}  // namespace
}  // namespace tv
