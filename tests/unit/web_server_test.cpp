// The web server end to end on real loopback sockets: the socket network adapter, the fake window.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <thread>

#include "app/main_window.h"
#include "shared/program_state.h"
#include "shared/version.h"
#include "assets/catalogue.h"
#include "server/routes.h"
#include "server/web_server.h"
#include "unit/loopback_server.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

using loopback::Body;
using loopback::Client;
using loopback::WaitFor;

std::string Head(std::size_t length, const char* type) {
  return "HTTP/1.1 200 OK\r\nServer: Tastovolant/" TASTOVOLANT_VERSION " (Windows)\r\nContent-Length: " +
         std::to_string(length) + "\r\nContent-Language: de\r\nContent-Type: " + type + "\r\nConnection: close\r\n\r\n";
}

// The loopback server with a short head deadline, a few files to serve and a canary file beside
// the working directory that no request may reach.
class WebServer : public loopback::ServerTest {
 protected:
  WebServer() { ports_.headLimits.deadline = 400ms; }
  void MakeFiles() override {
    std::ofstream(Folder() / "canary.txt") << "secret";
    std::ofstream(Folder() / "work" / "GFX" / "pp_0.png", std::ios::binary) << std::string("PNG\0bytes", 9);
    std::ofstream(Folder() / "work" / "index.html") << "<html></html>";
    std::ofstream(Folder() / "work" / "empty.png");
  }

  std::string Get(const std::string& target) { return Ask("GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n"); }
  // Each target asked on a connection of its own, all at once: none has an answer `wait` later.
  void ExpectNoAnswers(std::span<const char* const> targets, std::chrono::milliseconds wait) {
    std::vector<std::unique_ptr<Client>> clients;
    for (const char* target : targets) {
      clients.push_back(std::make_unique<Client>(port_));
      clients.back()->Send(std::string("GET ") + target + " HTTP/1.1\r\n\r\n");
    }
    std::this_thread::sleep_for(wait);
    for (std::size_t i = 0; i < clients.size(); ++i) {
      SCOPED_TRACE(targets[i]);
      EXPECT_TRUE(clients[i]->Connected());
      EXPECT_EQ(clients[i]->Arrived(), "");
    }
  }
  void ExpectNoAnswers(std::initializer_list<const char*> targets, std::chrono::milliseconds wait) {
    ExpectNoAnswers(std::span(targets.begin(), targets.size()), wait);
  }
  int Handlers() { return handlers_.Started(); }
};

TEST_F(WebServer, RoutesAnswerWithTheirExactBytes) {
  const std::string page(assets::AsText(assets::kMainPage)), refusal(assets::AsText(assets::kRefusalPage));
  const std::string error(assets::AsText(assets::kErrorImage));
  const std::string host = sockets_.HostName();
  std::string frame(assets::AsText(assets::kHostFrame));
  const std::string refusedFrame = frame.replace(frame.find("HOST"), 4, "ZUGRIFF VERWEIGERT!");
  frame = std::string(assets::AsText(assets::kHostFrame));
  const std::string allowedFrame = frame.replace(frame.find("HOST"), 4, host);

  struct Case {
    const char* target;
    bool allowed;
    std::string answer;
  };
  const Case cases[] = {
      {"/", false, Head(refusal.size(), "text/html") + refusal},
      {"/?anything", true, Head(page.size(), "text/html") + page},
      {"/ERROR.PNG", false, Head(error.size(), "image/png") + error},
      {"/error.png?x=1", true, Head(error.size(), "image/png") + error},
      {"/host?m=pp", false, Head(354, "text/html") + refusedFrame},
      {"/host", true, Head(335 + host.size(), "text/html") + allowedFrame},
      {"/GFX/pp_0.png", false, Head(9, "image/png") + std::string("PNG\0bytes", 9)},
      {"/index.html", true, Head(13, "image/png") + "<html></html>"},
      {"/empty.png", true, Head(0, "image/png")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ui.SetChecked(kAllowAllBox, c.allowed);
    EXPECT_EQ(Get(c.target), c.answer);
  }
  EXPECT_TRUE(keys.Pressed().empty()) << "no command was given to an allowed client";
}

TEST_F(WebServer, FilesThatCannotBeServedGetNoAnswer) {
  ExpectNoAnswers({"/GFX/pp_0.png?v=2", "/missing.png", "/GFX", ""}, 500ms);
  EXPECT_EQ(Get("/GFX/pp_0.png").size(), Head(9, "image/png").size() + 9) << "the server still serves";
}

TEST_F(WebServer, AnAllowedCommandPressesItsKeyAndARefusedOneDoesNot) {
  Get("/host?m=pp");
  EXPECT_TRUE(keys.Pressed().empty());
  ui.SetChecked(kAllowAllBox, true);
  Get("/host?m=PP");
  Get("/host?m=vu?x");
  Get("/host?m=pp&x=1");
  Get("/?m=pp");
  EXPECT_EQ(keys.Pressed(), (std::vector<std::uint16_t>{0xB3, 0xAF}));
}

TEST_F(WebServer, ARefusedRequestIsToldWithItsAddressAndAgentAndAnAllowedOneIsNot) {
  std::mutex lock;
  std::vector<std::pair<std::uint32_t, std::string>> told;
  ports_.requestRefused = [&](std::uint32_t peer, std::string_view userAgent) {
    std::lock_guard guard(lock);
    told.emplace_back(peer, userAgent);
  };
  ui.SetChecked(kAllowRangeBox, true);
  ui.TypeAddress(kRangeFromField, 0x0200007F);  // 127.0.0.2
  ui.TypeAddress(kRangeToField, 0x0200007F);
  Ask("GET / HTTP/1.1\r\nUser-Agent: Refused/1.0 (Phone; x)\r\n\r\n", "127.0.0.1");
  Ask("GET /error.png HTTP/1.1\r\nUser-Agent: Allowed/1.0\r\n\r\n", "127.0.0.2");
  // Told after the log, so once both are logged and their handlers are done.
  ASSERT_TRUE(WaitFor([this] { return Logged().size() == 2; }));
  ASSERT_TRUE(handlers_.WaitUntilNoneRuns(5s));
  EXPECT_EQ(told, (std::vector<std::pair<std::uint32_t, std::string>>{{0x0100007F, "Refused/1.0 (Phone; x)"}}));
}

TEST_F(WebServer, EveryMethodGetsTheSameFullAnswer) {
  ui.SetChecked(kAllowAllBox, true);
  const std::string get = Get("/");
  EXPECT_EQ(Ask("HEAD / HTTP/1.1\r\n\r\n"), get);
  // A body stays on the connection; the answer comes all the same.
  EXPECT_EQ(Ask("POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"), get);
}

TEST_F(WebServer, AHeadInPiecesIsAssembledAndNulBytesLeaveNoTrace) {
  Client client(port_);
  const std::string_view pieces[] = {"GET /er", std::string_view("ror.p\0ng HTTP/1.1\r\nUser-", 24),
                                     "Agent: slow\r\n\r", "\n"};
  for (std::string_view piece : pieces) {
    client.Send(piece);
    std::this_thread::sleep_for(30ms);
  }
  EXPECT_EQ(Body(client.ReadAnswer()), assets::AsText(assets::kErrorImage));
  ASSERT_TRUE(WaitFor([&] { return !Logged().empty(); }));
  EXPECT_EQ(Logged().back().userAgent, "slow");
  EXPECT_EQ(Logged().back().target, "/error.png");
}

TEST_F(WebServer, OverlongOrUnendingHeadsAreAnsweredAsTheyStandThenClosed) {
  ui.SetChecked(kAllowAllBox, true);
  const std::string page(assets::AsText(assets::kMainPage));
  {
    // Lines without end, beyond the bound: no " HTTP" in the line, so an empty file name.
    Client client(port_);
    client.Send("GET / HTTP/1.1\r\n" + std::string(64 * 1024, 'h'));
    EXPECT_EQ(client.ReadAnswer(1s), Head(page.size(), "text/html") + page);
    EXPECT_TRUE(client.ServerClosed());
  }
  {
    Client client(port_);
    client.Send(std::string(1024 * 1024, 'x'));
    EXPECT_EQ(client.ReadAnswer(1s), "");
    EXPECT_TRUE(client.ServerClosed());
  }
  {
    // Bare line feeds never end a head: the deadline does.
    Client client(port_);
    client.Send("GET /error.png HTTP/1.1\nHost: x\n\n");
    EXPECT_EQ(Body(client.ReadAnswer()), assets::AsText(assets::kErrorImage));
    EXPECT_TRUE(client.ServerClosed());
  }
  EXPECT_EQ(Get("/").size(), Head(page.size(), "text/html").size() + page.size());
}

TEST_F(WebServer, RequestsOnAKeptConnectionAreServedOneAfterTheOther) {
  ui.SetChecked(kAllowAllBox, true);
  Client client(port_);
  client.Send("GET /host?m=pp HTTP/1.1\r\n\r\nGET /host?m=fw HTTP/1.1\r\n\r\n");
  EXPECT_FALSE(client.ReadAnswer().empty());
  EXPECT_FALSE(client.ReadAnswer().empty());
  ASSERT_TRUE(WaitFor([&] { return Logged().size() == 2; }));
  EXPECT_EQ(keys.Pressed(), (std::vector<std::uint16_t>{0xB3, 0xB0}));
  EXPECT_EQ(Logged()[0].target, "/host?m=pp");
  EXPECT_EQ(Logged()[1].target, "/host?m=fw");
}

// Its bytes were read, so such a client is a request like any other: answered with nothing, logged
// once, with an empty device type. Whether it then hangs up or goes silent makes no difference but
// that the silent one is closed at the head's deadline.
TEST_F(WebServer, AHeadOfNothingButNulBytesIsLoggedLikeAnyRequest) {
  const std::string nuls(64, '\0');
  {
    Client hangsUp(port_, "127.0.0.7");
    hangsUp.Send(nuls);
    hangsUp.HangUp();
    EXPECT_EQ(hangsUp.ReadAnswer(1s), "");
  }
  Client silent(port_, "127.0.0.8");
  silent.Send(nuls);
  EXPECT_EQ(silent.ReadAnswer(1s), "");
  EXPECT_TRUE(silent.ServerClosed());
  ASSERT_TRUE(WaitFor([&] { return Logged().size() == 2; }));
  for (const RequestContext& request : Logged()) {
    EXPECT_EQ(request.head, "");
    EXPECT_EQ(request.bytesRead, nuls.size());
  }
  std::map<std::string, ClientLogRow> rows;
  for (const ClientLogRow& row : ui.Log()) rows[row[kLogAddressColumn]] = row;
  for (const char* address : {"127.0.0.7", "127.0.0.8"}) {
    ASSERT_EQ(rows.count(address), 1u) << address;
    EXPECT_EQ(rows[address][kLogDeviceTypeColumn], " ()") << address;
    EXPECT_EQ(rows[address][kLogRequestsColumn], "1") << address;
  }
  // The handler that finds a connection already served still logs nothing.
  EXPECT_EQ(ui.Log().size(), 2u);
}

TEST_F(WebServer, AClientThatSendsNothingStartsNoHandler) {
  Client silent(port_);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Handlers(), 0);
  EXPECT_FALSE(silent.ServerClosed(100ms));
}

TEST_F(WebServer, NoHeaderChangesWhoTheClientIs) {
  ui.SetChecked(kAllowListBox, true);
  ControlPlan field;
  field.kind = ControlKind::AddressField;
  AddressRow row;
  row.addressField = ui.CreateControl(kAddressListPane, field);
  ui.TypeAddress(row.addressField, 0x0200007F);  // 127.0.0.2
  AddressRowList = &row;
  const std::string refused(assets::AsText(assets::kRefusalPage));
  for (const char* header :
       {"X-Forwarded-For: 127.0.0.2", "X-Real-IP: 127.0.0.2", "Forwarded: for=127.0.0.2", "Host: 127.0.0.2"}) {
    SCOPED_TRACE(header);
    EXPECT_EQ(Body(Ask(std::string("GET / HTTP/1.1\r\n") + header + "\r\n\r\n", "127.0.0.1")), refused);
  }
  EXPECT_EQ(Body(Ask("GET / HTTP/1.1\r\n\r\n", "127.0.0.2")), assets::AsText(assets::kMainPage));
  AddressRowList = nullptr;
}

TEST_F(WebServer, HostileFileNamesAreNeverOpened) {
  const char* targets[] = {
      "/../canary.txt",
      "/..\\canary.txt",
      "/GFX/../../canary.txt",
      "/./../canary.txt",
      "//canary.txt",
      "/\\\\?\\C:\\canary.txt",
      "/\\\\.\\PhysicalDrive0",
      "/C:/canary.txt",
      "/Z:\\tmp\\canary.txt",
      "/index.html::$DATA",
      "/index.html:stream",
      "/index.html.",
      "/index.html ",
      "/CON",
      "/nul.png",
      "/GFX/AUX.txt",
      "/com1",
      "/LPT9.png",
      "/GFX//pp_0.png",
      "/GFX/",
      "/\\\\server\\share\\x.png",
      "/GFX/pp_0.png*",
      "/..",
      "/GFX/..\\..\\canary.txt",
  };
  for (const char* target : targets) {
    SCOPED_TRACE(target);
    EXPECT_EQ(SafeFileName(target), std::nullopt);
  }
  ExpectNoAnswers(targets, 200ms);
  // Nothing is decoded: this names a folder called "%2e%2e" below the working directory.
  EXPECT_EQ(SafeFileName("/%2e%2e/canary.txt"), "%2e%2e\\canary.txt");
  ExpectNoAnswers({"/%2e%2e/canary.txt"}, 200ms);
  EXPECT_EQ(SafeFileName("/GFX/pp_0.png"), "GFX\\pp_0.png");
  EXPECT_EQ(SafeFileName("/a.b/c..d.png"), "a.b\\c..d.png");
  EXPECT_EQ(SafeFileName("/Console.png"), "Console.png");
  EXPECT_EQ(Body(Get("/GFX/pp_0.png")), std::string("PNG\0bytes", 9)) << "the next normal request is served";
}

TEST_F(WebServer, APortInUseIsNamedAndTheServerStaysStopped) {
  StartStopServer(ui, ports_);  // stop the fixture's server but keep its port busy with another socket
  const int busy = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(busy, 1), 0);
  socklen_t length = sizeof address;
  getsockname(busy, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);
  ui.TypeSpin(kPortSpin, port);
  StartStopServer(ui, ports_);
  close(busy);
  EXPECT_EQ(ServerRunning, 0);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].title, "Fehler");
  EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
  EXPECT_EQ(ui.messages[0].text,
            "Es konnte kein Server auf Port: " + std::to_string(port) +
                " erstellt werden.\nVielleicht wird der Port durch ein anderes Programm blockiert?");
  EXPECT_TRUE(ui.Control(kPortSpin).enabled);
  EXPECT_EQ(ui.Control(kServerButton).text, "Server starten.");
  ui.TypeSpin(kPortSpin, 70000);
  StartStopServer(ui, ports_);
  EXPECT_EQ(ServerRunning, 0) << "a port above 65535 can't be had";
}

TEST_F(WebServer, TheButtonStartsAndStopsTheServerAndStoppingClosesConnections) {
  EXPECT_EQ(ui.Control(kServerButton).text, "Server beenden.");
  EXPECT_FALSE(ui.Control(kPortSpin).enabled);
  Client kept(port_);
  ASSERT_TRUE(kept.Connected());
  ASSERT_TRUE(WaitFor([&] { return kept.Connected(); }));
  std::this_thread::sleep_for(50ms);  // accepted by a poll
  StopPolling();
  StartStopServer(ui, ports_);
  EXPECT_EQ(ServerRunning, 0);
  EXPECT_EQ(ui.Control(kServerButton).text, "Server starten.");
  EXPECT_TRUE(ui.Control(kPortSpin).enabled);
  EXPECT_TRUE(kept.ServerClosed());
  Client refused(port_);
  EXPECT_FALSE(refused.Connected());
}

TEST(RegistryTest, AConnectionIsServedByOneHandlerAtATime) {
  EXPECT_TRUE(RegisterClient(101));
  EXPECT_TRUE(RegisterClient(102));
  EXPECT_TRUE(RegisterClient(103));
  EXPECT_FALSE(RegisterClient(102));
  UnregisterClient(101);  // the first to register ends first; the others stay registered
  EXPECT_FALSE(RegisterClient(102));
  EXPECT_FALSE(RegisterClient(103));
  EXPECT_TRUE(RegisterClient(101));
  for (ClientId id : {101, 102, 103}) UnregisterClient(id);
  EXPECT_TRUE(RegisterClient(102));
  UnregisterClient(102);
}

TEST(RegistryTest, HandlersStartingTogetherNeverShareAConnection) {
  std::atomic<int> serving{0}, overlaps{0}, served{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        if (!RegisterClient(7)) continue;
        if (serving.fetch_add(1) != 0) ++overlaps;
        ++served;
        serving.fetch_sub(1);
        UnregisterClient(7);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(overlaps, 0);
  EXPECT_GT(served, 0);
}

}  // namespace
}  // namespace tv
