// The server's poll and its table of connections on real loopback sockets: what a poll reports,
// which connections the server keeps and for how long, and clients that half-close, reset or
// go silent.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "fakes/fake_ports.h"
#include "fakes/fake_server_ports.h"
#include "platform/socket_network.h"
#include "server/web_server.h"
#include "support/half_close_load.h"
#include "unit/loopback_server.h"

namespace tv {
namespace {

using namespace std::chrono_literals;
using loopback::Body;
using loopback::Client;
using loopback::IsWholeAnswer;
using loopback::OpenFiles;
using loopback::RaiseFileLimit;
using loopback::WaitFor;

constexpr std::uint32_t kLoopback = 0x0100007F;  // 127.0.0.1, first octet in the lowest byte
const std::string kPress = "GET /host?m=vu HTTP/1.1\r\nHost: pc\r\nUser-Agent: Phone/1.0 (Android; x)\r\n\r\n";

// Whether the server's side has taken note of the client's end of sending (its FIN acknowledged).
bool HungUp(const Client& client) {
  tcp_info info{};
  socklen_t length = sizeof info;
  return getsockopt(static_cast<int>(client.Socket()), IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
         info.tcpi_state == TCP_FIN_WAIT2;
}

// Polls until the poll reports `event`, at most `polls` times; the report (Nothing when it never came).
ServerReport PollUntil(SocketNetwork& network, ServerEvent event, int polls = 1000) {
  for (int poll = 0; poll < polls; ++poll) {
    const ServerReport report = network.PollServer();
    if (report.event == event) return report;
  }
  return {};
}

// What a peek shows of a connection's waiting bytes, at most 2 KiB.
std::string Peeked(SocketNetwork& network, ClientId client) {
  std::array<unsigned char, 2048> buffer{};
  const int got = network.Peek(client, buffer);
  return got <= 0 ? std::string()
                  : std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(got));
}

// ---- the poll on its own: what it reports and which connections it keeps -------------------

// At the cap a new connection used to be closed before the poll had looked at the connections
// whose clients had gone, so while new ones kept coming the server turned everybody away.
TEST(ConnectionCap, ClientsThatHungUpMakeRoomForNewOnesThatKeepComing) {
  constexpr int kCap = 1024, kNewcomers = 50;
  ASSERT_TRUE(RaiseFileLimit(4096));
  SocketNetwork network;
  ASSERT_TRUE(network.CreateServer(0));
  std::vector<std::unique_ptr<Client>> gone;
  int accepted = 0;
  for (int i = 0; i < kCap; ++i) {
    gone.push_back(std::make_unique<Client>(network.ServerPort()));
    ASSERT_TRUE(gone.back()->Connected());
    for (int poll = 0; poll < 1000 && accepted <= i; ++poll) {
      accepted += network.PollServer().event == ServerEvent::Accepted;
    }
  }
  ASSERT_EQ(accepted, kCap);
  // Every client hangs up; the server learns of it once its poll looks at those connections.
  for (auto& client : gone) ASSERT_TRUE(client->HangUp());
  ASSERT_TRUE(WaitFor([&] { return std::all_of(gone.begin(), gone.end(), [](auto& c) { return HungUp(*c); }); }, 5s));
  std::vector<std::unique_ptr<Client>> newcomers;
  for (int i = 0; i < kNewcomers; ++i) newcomers.push_back(std::make_unique<Client>(network.ServerPort()));
  accepted = 0;
  for (int poll = 0; poll < 5000 && accepted < kNewcomers; ++poll) {
    accepted += network.PollServer().event == ServerEvent::Accepted;
  }
  EXPECT_EQ(accepted, kNewcomers);
  int turnedAway = 0;
  for (auto& client : newcomers) turnedAway += client->ServerClosed(0ms);
  EXPECT_EQ(turnedAway, 0);
  network.CloseServer();
}

// The poll's look at the connections used to stop at the first with something to say, taking
// turns from the last one reported. New connections come after it, so while new ones kept sending,
// a connection whose client had gone was never reached: the table filled with dead sockets, every
// poll grew slower, and the cap was reached.
TEST(ConnectionTurns, GoneClientsAreForgottenWhileNewOnesKeepSending) {
  SocketNetwork network;
  ASSERT_TRUE(network.CreateServer(0));
  Client goneClient(network.ServerPort());
  const ClientId gone = PollUntil(network, ServerEvent::Accepted).client;
  ASSERT_NE(gone, 0u);
  // A later connection has had its turn when the first client goes.
  Client later(network.ServerPort());
  later.Send("G");
  ASSERT_NE(PollUntil(network, ServerEvent::Accepted).client, 0u);
  ASSERT_EQ(network.PollServer().event, ServerEvent::DataWaiting);
  ASSERT_TRUE(goneClient.HangUp());
  ASSERT_TRUE(WaitFor([&] { return HungUp(goneClient); }, 3s));
  std::vector<std::unique_ptr<Client>> newcomers;
  for (int i = 0; i < 20; ++i) {
    newcomers.push_back(std::make_unique<Client>(network.ServerPort()));
    newcomers.back()->Send("G");
    ASSERT_NE(PollUntil(network, ServerEvent::Accepted).client, 0u);
    (void)network.PollServer();
  }
  EXPECT_EQ(network.Connections(), newcomers.size() + 1)
      << "the server still holds the connection of a client that has gone";
  network.CloseServer();
}

// A request mostly arrives with its connection. The poll that accepts the connection takes it
// along, so the very next poll reports it and the handler reads it whole; bytes that come later
// are found by a later poll as ever, and nothing is reported twice or lost on the way. Each report
// names the connection and the address it was accepted from.
TEST(ConnectionReadAhead, ARequestThatCameWithItsConnectionIsReportedByTheNextPollWhole) {
  SocketNetwork network;
  ASSERT_TRUE(network.CreateServer(0));
  Client client(network.ServerPort());
  const std::string request = "GET /host?m=pp HTTP/1.1\r\nHost: pc\r\n\r\n";
  ASSERT_TRUE(client.Send(request));
  const ServerReport accepted = PollUntil(network, ServerEvent::Accepted);
  ASSERT_EQ(accepted.event, ServerEvent::Accepted);
  EXPECT_EQ(accepted.peer, kLoopback);
  const ClientId id = accepted.client;
  const ServerReport data = network.PollServer();
  ASSERT_EQ(data.event, ServerEvent::DataWaiting);
  EXPECT_EQ(data.client, id);
  EXPECT_EQ(data.peer, kLoopback);

  EXPECT_EQ(Peeked(network, id), request);
  EXPECT_EQ(network.Consume(id, request.size()), static_cast<int>(request.size()));
  EXPECT_EQ(Peeked(network, id), "");
  // Nothing left to report for it: the next polls find nothing.
  for (int poll = 0; poll < 5; ++poll) EXPECT_EQ(network.PollServer().event, ServerEvent::Nothing);
  network.HandlerDone(id);

  ASSERT_TRUE(client.Send("GET / HTTP/1.1\r\n\r\n"));
  const ServerReport again = PollUntil(network, ServerEvent::DataWaiting);
  ASSERT_EQ(again.event, ServerEvent::DataWaiting);
  EXPECT_EQ(again.client, id);
  EXPECT_EQ(again.peer, kLoopback);
  EXPECT_EQ(Peeked(network, id), "GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(network.Consume(id, 5), 5) << "a consume takes only what it is told";
  EXPECT_EQ(Peeked(network, id), " HTTP/1.1\r\n\r\n");
  network.HandlerDone(id);
  network.CloseServer();
}

// A look sees a half-close as it sees a close. The server used to forget such a connection at
// once, though a handler was still answering on it, and the answer was lost. It now keeps every
// connection that a report of data handed to a handler until the handler is done, and reports the
// client's end once.
TEST(ConnectionLife, AConnectionWhoseClientWentIsForgottenOnceNoHandlerHoldsIt) {
  struct Case {
    const char* name;
    std::string request;  // sent before the client shuts down its sending side
    int reports;          // reports of data before its bytes are taken, each handing it to a handler
  };
  const Case cases[] = {
      {"no handler holds it", "", 0},
      {"one handler holds it", kPress, 1},
      {"two handlers hold it", kPress, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SocketNetwork network;
    ASSERT_TRUE(network.CreateServer(0));
    Client client(network.ServerPort());
    ASSERT_TRUE(client.Send(c.request));
    const ClientId id = PollUntil(network, ServerEvent::Accepted).client;
    ASSERT_NE(id, 0u);
    for (int report = 0; report < c.reports; ++report) {
      const ServerReport data = PollUntil(network, ServerEvent::DataWaiting);
      ASSERT_EQ(data.client, id) << report;
    }
    if (!c.request.empty()) {
      ASSERT_EQ(Peeked(network, id), c.request);
      ASSERT_EQ(network.Consume(id, c.request.size()), static_cast<int>(c.request.size()));
    }
    ASSERT_TRUE(client.HangUp());
    ASSERT_TRUE(WaitFor([&] { return HungUp(client); }, 3s));

    const ServerReport closed = PollUntil(network, ServerEvent::Closed);
    EXPECT_EQ(closed.event, ServerEvent::Closed);
    EXPECT_EQ(closed.client, id);
    EXPECT_EQ(closed.peer, kLoopback);
    for (int poll = 0; poll < 20; ++poll)
      EXPECT_EQ(network.PollServer().event, ServerEvent::Nothing) << "reported once";
    for (int handler = c.reports; handler > 0; --handler) {
      // Still open for the handlers that hold it: an answer reaches the client.
      EXPECT_EQ(network.Connections(), 1u);
      const std::string answer = "answer " + std::to_string(handler);
      const std::span bytes(reinterpret_cast<const unsigned char*>(answer.data()), answer.size());
      EXPECT_EQ(network.Send(id, bytes), static_cast<int>(answer.size()));
      EXPECT_EQ(client.ReadBytes(answer.size(), 3s), answer);
      network.HandlerDone(id);
    }
    EXPECT_EQ(network.Connections(), 0u);
    EXPECT_TRUE(client.ServerClosed()) << "its socket is closed";
    EXPECT_EQ(network.Peek(id, std::span<unsigned char>()), -1);
    network.CloseServer();
  }
}

// A look finds data on several connections and the polls after it report them one by one. Data
// that a handler has read meanwhile is not reported: its handler would find nothing and wait
// for a head that never comes.
TEST(ConnectionFindings, DataReadSinceTheLookIsNotReported) {
  SocketNetwork network;
  ASSERT_TRUE(network.CreateServer(0));
  Client first(network.ServerPort()), second(network.ServerPort());
  std::vector<ClientId> ids;
  for (int poll = 0; poll < 1000 && ids.size() < 2; ++poll) {
    const ServerReport report = network.PollServer();
    if (report.event == ServerEvent::Accepted) ids.push_back(report.client);
  }
  ASSERT_EQ(ids.size(), 2u);
  ASSERT_TRUE(first.Send("GET /1 HTTP/1.1\r\n\r\n"));
  ASSERT_TRUE(second.Send("GET /2 HTTP/1.1\r\n\r\n"));
  std::this_thread::sleep_for(20ms);  // both requests are there for one look

  const ServerReport reported = network.PollServer();
  ASSERT_EQ(reported.event, ServerEvent::DataWaiting);
  const ClientId other = reported.client == ids[0] ? ids[1] : ids[0];
  // The other connection's request is read, as by a handler of an earlier report.
  ASSERT_EQ(network.Consume(other, Peeked(network, other).size()), 19);
  for (int poll = 0; poll < 20; ++poll) {
    const ServerReport report = network.PollServer();
    EXPECT_FALSE(report.event == ServerEvent::DataWaiting && report.client == other) << poll;
  }
  network.CloseServer();
}

// A report hands its connection to a handler, and the work that would run the handler hands it
// back, whether it ran or was dropped because no thread could be had for it. Without that, a
// connection whose client went while its work was dropped would stay in the table for good.
TEST(HandOver, AConnectionComesBackFromWorkThatRanAndFromWorkThatWasDropped) {
  fakes::FakeAccessSettings access;
  fakes::FakeClientLog log;
  fakes::FakeKeys keys;
  fakes::FakeNetwork names;
  SocketNetwork network;
  std::vector<std::function<void()>> queued;
  ServerSetup server{access, log, network, keys,
                     [&queued](std::function<void()> work) { queued.push_back(std::move(work)); }};
  server.nameLookups = &names;
  ASSERT_TRUE(network.CreateServer(0));
  const auto pollUntilQueued = [&] {
    for (int poll = 0; poll < 1000 && queued.empty(); ++poll) PollServerOnce(server);
    return !queued.empty();
  };
  {
    Client client(network.ServerPort());
    ASSERT_TRUE(client.Send(kPress));
    ASSERT_TRUE(pollUntilQueued());
    ASSERT_TRUE(client.HangUp());
    ASSERT_TRUE(WaitFor([&] { return HungUp(client); }, 3s));
  }
  // No thread could be had: the work is dropped, and the request, still unread, is reported again.
  queued.clear();
  ASSERT_TRUE(pollUntilQueued());
  EXPECT_EQ(network.Connections(), 1u);
  for (auto& work : queued) work();
  queued.clear();
  for (int poll = 0; poll < 20; ++poll) PollServerOnce(server);
  EXPECT_EQ(network.Connections(), 0u) << "every handler, run or dropped, handed the connection back";
  EXPECT_EQ(log.Rows().size(), 1u);
  network.CloseServer();
}

// ---- the web server with the poll: clients that half-close, reset or go silent ------------

constexpr std::size_t kBigFileBytes = 24 * 1024 * 1024;

// The loopback server polled as fast as the main loop polls under load, with everybody allowed.
class ClientsThatGo : public loopback::ServerTest {
 protected:
  ClientsThatGo() { pollPause_ = 0us; }
  void SetUp() override {
    loopback::ServerTest::SetUp();
    if (HasFatalFailure()) return;
    ui.SetChecked(kAllowAllBox, true);
    filesBefore_ = OpenFiles();
  }
  // A file larger than what the loopback's buffers hold, so that its answer waits for the client.
  void MakeFiles() override {
    std::string big(kBigFileBytes, 'a');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    std::ofstream(Folder() / "work" / "big.png", std::ios::binary) << big;
  }
  // No connection left: none in the server's table, no socket more than before.
  [[nodiscard]] bool NothingLeft() {
    return handlers_.WaitUntilNoneRuns(30s) &&
           WaitFor([&] { return sockets_.Connections() == 0 && OpenFiles() <= filesBefore_; }, 10s);
  }
  std::string Report() {
    return "connections " + std::to_string(sockets_.Connections()) + ", open files " + std::to_string(OpenFiles()) +
           " (before " + std::to_string(filesBefore_) + ")";
  }

 private:
  int filesBefore_ = 0;
};

// Some clients, HTTP/1.0 ones, scripts and nc among them, shut down their sending side right
// after the request. The server used to see the end of the stream and forget the connection while
// the handler was still answering, and the answer was lost: under Wine about one in a hundred
// presses, and every answer that waited for a slow reader.
TEST_F(ClientsThatGo, ClientsThatHalfCloseGetTheirWholeAnswer) {
  struct Case {
    const char* name;
    test_http::HalfCloseLoad load;
  };
  const Case cases[] = {
      {"right after the request, one at a time",
       {.request = kPress, .clients = 400, .together = 1, .steadyRequest = kPress}},
      {"right after the request, two at a time beside eight steady clients",
       {.request = kPress, .clients = 400, .together = 2, .steady = 8, .steadyRequest = kPress}},
      {"in the middle of a slow answer",
       {.request = "GET /big.png HTTP/1.1\r\n\r\n", .readBeforeHangUp = 256 * 1024, .clients = 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t loggedBefore = LoggedRequests();
    const auto [answered, steadyAsked, steadyAnswered] = test_http::RunHalfCloseLoad(port_, c.load);
    EXPECT_EQ(answered, c.load.clients);
    EXPECT_EQ(steadyAnswered, steadyAsked);
    const std::int64_t expected = loggedBefore + c.load.clients + steadyAsked;
    EXPECT_TRUE(WaitFor([&] { return LoggedRequests() >= expected; }, 30s));
    EXPECT_EQ(LoggedRequests(), expected) << "the log counts every request once";
    EXPECT_TRUE(NothingLeft()) << Report();
  }
}

// Whichever way a client goes, and at whatever point, the server ends up knowing no connection
// of it and holding no socket for it.
TEST_F(ClientsThatGo, ClientsThatGoLeaveNoConnectionBehind) {
  struct Case {
    const char* name;
    std::string sent;
    enum { Reset, HangUpThenClose, Close } how;
  };
  const Case cases[] = {
      {"reset right after connecting", "", Case::Reset},
      {"reset in the middle of the request", "GET /host?m=v", Case::Reset},
      {"reset before reading the answer", kPress, Case::Reset},
      {"half a head, then a hang-up", "GET /host?m=vu HTTP/1.1\r\nHo", Case::HangUpThenClose},
      {"a request, a hang-up and a close without reading", kPress, Case::HangUpThenClose},
      {"silent, then a close", "", Case::Close},
      {"an answer left unread, then a close", kPress, Case::Close},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 20; ++i) {
      clients.push_back(std::make_unique<Client>(port_));
      ASSERT_TRUE(clients.back()->Connected());
      clients.back()->Send(c.sent);
    }
    std::this_thread::sleep_for(50ms);  // handlers take up what was sent
    for (auto& client : clients) {
      if (c.how == Case::Reset) client->Reset();
      if (c.how == Case::HangUpThenClose) client->HangUp();
    }
    clients.clear();
    EXPECT_TRUE(NothingLeft()) << Report();
  }
  EXPECT_TRUE(IsWholeAnswer(Ask(kPress))) << "the server still serves";
}

}  // namespace
}  // namespace tv
