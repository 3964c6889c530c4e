// Hostile clients against the real exe under Wine: slow clients while a phone presses, a flood from
// eight loopback addresses, huge heads, and file names that try to leave the program's folder.
// What the program did is read from outside, as another program on the PC could: its client log
// through the list view, its threads and handles through the system.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <commctrl.h>
#include <iphlpapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/catalogue.h"
#include "e2e/e2e_support.h"
#include "e2e/program_view.h"
#include "support/half_close_load.h"
#include "support/http_client.h"

namespace tv::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using test_http::Body;
using test_http::Client;
using test_http::IsWholeAnswer;

// An answer's time under Wine, with the machine busy.
constexpr auto kAnswerTime = 15s;

// The connections the program holds open on its port, as the system's TCP table shows them to
// any program: accepted ones still open (ESTABLISHED) and those whose client has ended its side
// while the program has not closed its own (CLOSE_WAIT). A connection the program has closed
// leaves the table or lingers in a state of the system's own.
int ConnectionsHeldOn(int port) {
  std::vector<char> buffer(1 << 16);
  ULONG size = static_cast<ULONG>(buffer.size());
  DWORD result;
  while ((result = GetTcpTable(reinterpret_cast<MIB_TCPTABLE*>(buffer.data()), &size, FALSE)) ==
         ERROR_INSUFFICIENT_BUFFER) {
    buffer.resize(size);
  }
  if (result != NO_ERROR) return -1;
  const auto* table = reinterpret_cast<const MIB_TCPTABLE*>(buffer.data());
  int held = 0;
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_TCPROW& row = table->table[i];
    const bool ours = ntohs(static_cast<u_short>(row.dwLocalPort)) == port;
    held += ours && (row.dwState == MIB_TCP_STATE_ESTAB || row.dwState == MIB_TCP_STATE_CLOSE_WAIT);
  }
  return held;
}

const std::string kPress = "GET /host?m=vu HTTP/1.1\r\nHost: pc\r\nUser-Agent: Phone/1.0 (Android; x)\r\n\r\n";

class Hostile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program_.Start());
    window_ = program_.MainWindow();
    log_ = GetDlgItem(window_, 8);
    view_ = std::make_unique<ProgramView>(program_.ProcessId());
    ASSERT_TRUE(view_->Usable());
    ASSERT_EQ(view_->ColumnTitle(log_, 4), L"Anfragen");
    port_ = FreePort();
    const std::wstring text = std::to_wstring(port_);
    SendMessageW(GetDlgItem(window_, 16), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    PostMessageW(GetDlgItem(window_, 17), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return ButtonText() == L"Server beenden."; }, 10s))
        << "port " << port_ << ": " << OpenMessageBoxReport(program_.ProcessId());
    PostMessageW(GetDlgItem(window_, 9), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return SendMessageW(GetDlgItem(window_, 9), BM_GETCHECK, 0, 0) == BST_CHECKED; }, 10s));
    char host[256] = {};
    gethostname(host, sizeof host);
    std::string frame(assets::AsText(assets::kHostFrame));
    hostFrame_ = frame.replace(frame.find("HOST"), 4, host);
  }
  void TearDown() override {
    view_.reset();
    program_.RequestClose();
    EXPECT_EQ(program_.WaitForExit(30s), std::optional<DWORD>(200));
  }

  std::wstring ButtonText() {
    wchar_t text[64] = {};
    GetWindowTextW(GetDlgItem(window_, 17), text, 64);
    return text;
  }
  std::string Ask(std::string_view request, const char* source = nullptr) {
    Client client(port_, source);
    if (!client.Connected()) return {};
    client.Send(request);
    return client.ReadAnswer(kAnswerTime);
  }
  long long LoggedRequests() {
    long long sum = 0;
    for (const auto& [address, count] : view_->RequestsPerAddress(log_)) sum += count;
    return sum;
  }
  // Every request so far handled: the program logs each one as its handler's last step.
  [[nodiscard]] bool AllLogged(long long requests, std::chrono::milliseconds timeout = 60s) {
    return WaitUntil([&] { return LoggedRequests() >= requests; }, timeout);
  }
  // Once every client has gone, the program holds no connection on its port.
  [[nodiscard]] bool NoConnectionHeld() {
    return WaitUntil([&] { return ConnectionsHeldOn(port_) == 0; }, 30s);
  }

  WinsockSession winsock_;
  RunningProgram program_;
  HWND window_ = nullptr, log_ = nullptr;
  std::unique_ptr<ProgramView> view_;
  int port_ = 0;
  std::string hostFrame_;
};

TEST_F(Hostile, SlowClientsDoNotHoldUpPressesAndTheProgramShrinksBackAfterwards) {
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(IsWholeAnswer(Ask(kPress)));
  ASSERT_TRUE(AllLogged(5));
  const int threadsBefore = view_->Threads();
  const long handlesBefore = view_->Handles();
  ASSERT_GT(threadsBefore, 0);
  ASSERT_GT(handlesBefore, 0);

  // 500 connections, each sending its request's first ten bytes a second apart, then the rest.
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
    for (std::size_t i = 0; i < 10; ++i) {
      for (auto& client : slow) client->Send(slowRequest.substr(i, 1));
      std::this_thread::sleep_until(start + (i + 1) * 1s);
    }
    for (auto& client : slow) client->Send(slowRequest.substr(10));
    dribbling = false;
  });

  int answered = 0, duringAttack = 0, threadsAtMost = threadsBefore;
  for (int press = 0; press < 200; ++press) {
    const std::string answer = Ask(kPress);
    answered += IsWholeAnswer(answer) && Body(answer) == hostFrame_;
    duringAttack += dribbling.load();
    if (press % 20 == 0) threadsAtMost = std::max(threadsAtMost, view_->Threads());
    Sleep(30);
  }
  dribbler.join();
  EXPECT_EQ(answered, 200);
  // Presses answered while the slow clients still held their half heads did not wait for them. How
  // many fit into the ten seconds depends on the machine (about 120 here, 70 with the processor
  // busy with other work); presses held up behind the slow clients would make it one or none.
  EXPECT_GE(duringAttack, 20) << "presses were answered while the slow clients were sending";
  std::string unanswered;
  for (std::size_t i = 0; i < slow.size(); ++i) {
    const std::string answer = slow[i]->ReadAnswer(kAnswerTime);
    if (Body(answer) != assets::AsText(assets::kErrorImage)) {
      unanswered += "\n  client " + std::to_string(i) + ": " + std::to_string(answer.size()) + " bytes, " +
                    (slow[i]->ServerClosed(0ms) ? "closed" : "open") + " [" + answer.substr(0, 40) + "]";
    }
  }
  EXPECT_EQ(unanswered, "") << "every slow client is served once its head is whole";
  slow.clear();

  EXPECT_TRUE(AllLogged(5 + 200 + kSlowClients));
  EXPECT_EQ(view_->RequestsPerAddress(log_), (std::map<std::string, long long>{{"127.0.0.1", 5 + 200 + kSlowClients}}));
  EXPECT_TRUE(NoConnectionHeld()) << ConnectionsHeldOn(port_);
  EXPECT_GT(threadsAtMost, threadsBefore) << "the pool grew for the slow clients' handlers";
  // The pool lets idle threads go after a few seconds.
  const bool shrank =
      WaitUntil([&] { return view_->Threads() <= threadsBefore + 2 && view_->Handles() <= handlesBefore + 16; }, 90s);
  std::printf("%d of 200 presses while the slow clients were sending; threads %d before, at most %d during, %d "
              "after; handles %ld before, %ld after\n",
              duringAttack, threadsBefore,
              threadsAtMost, view_->Threads(), handlesBefore, view_->Handles());
  EXPECT_TRUE(shrank);
}

// 20,000 requests from 64 clients on eight source addresses: under Wine the program serves a
// thousand or more a second (some 45 while each request repainted the whole client log).
TEST_F(Hostile, AFloodFromEightAddressesIsAnsweredAndCountedExactly) {
  constexpr int kRequests = 20000, kClients = 64, kAddresses = 8;
  std::atomic<int> next{0}, answered{0};
  std::array<std::atomic<int>, kAddresses> sent{};
  std::vector<std::thread> clients;
  const auto start = Clock::now();
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      const int address = c % kAddresses;
      const std::string source = "127.0.0." + std::to_string(2 + address);
      for (int n = next++; n < kRequests; n = next++) {
        Client client(port_, source.c_str());
        if (!client.Connected()) continue;
        ++sent[address];
        client.Send(n % 10 == 0 ? kPress : "GET / HTTP/1.1\r\nUser-Agent: Flood/1.0 (X11; Linux)\r\n\r\n");
        answered += IsWholeAnswer(client.ReadAnswer(kAnswerTime));
      }
    });
  }
  for (std::thread& client : clients) client.join();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  int sentInAll = 0;
  for (const auto& count : sent) sentInAll += count;
  std::printf("%d requests from %d clients answered in %lld ms\n", answered.load(), kClients,
              static_cast<long long>(took));
  EXPECT_EQ(sentInAll, kRequests) << "every connection was accepted";
  EXPECT_EQ(answered, sentInAll);
  ASSERT_TRUE(AllLogged(sentInAll)) << LoggedRequests();
  std::map<std::string, long long> expected;
  for (int a = 0; a < kAddresses; ++a) expected["127.0.0." + std::to_string(2 + a)] = sent[a];
  EXPECT_EQ(view_->RequestsPerAddress(log_), expected);
  EXPECT_EQ(SendMessageW(log_, LVM_GETITEMCOUNT, 0, 0), kAddresses);
  EXPECT_TRUE(NoConnectionHeld()) << ConnectionsHeldOn(port_);
}

// Some clients, HTTP/1.0 ones, scripts and nc among them, shut down their sending side right
// after the request. The program used to forget such a connection while its handler was still
// answering: 392 to 396 of 400 such clients got their answer, and an answer that waited for a
// slow reader was cut.
TEST_F(Hostile, ClientsThatHalfCloseGetTheirWholeAnswer) {
  constexpr std::size_t kBigFileBytes = 24 * 1024 * 1024;
  const std::string bigName = "tastovolant_big_" + std::to_string(GetCurrentProcessId()) + ".png";
  const std::string bigPath = Narrow(ProgramDir()) + "\\" + bigName;
  {
    std::string big(kBigFileBytes, 'a');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    FILE* file = std::fopen(bigPath.c_str(), "wb");
    ASSERT_NE(file, nullptr) << bigPath;
    std::fwrite(big.data(), 1, big.size(), file);
    std::fclose(file);
  }
  struct Case {
    const char* name;
    test_http::HalfCloseLoad load;
  };
  // Under Wine the answers may take longer, and a look comes later.
  const Case cases[] = {
      {"right after the request, one at a time",
       {.request = kPress, .clients = 400, .together = 1, .steadyRequest = kPress, .answerTime = kAnswerTime}},
      {"right after the request, two at a time beside eight steady clients",
       {.request = kPress,
        .clients = 400,
        .together = 2,
        .steady = 8,
        .steadyRequest = kPress,
        .answerTime = kAnswerTime}},
      {"in the middle of a slow answer",
       {.request = "GET /" + bigName + " HTTP/1.1\r\n\r\n",
        .readBeforeHangUp = 256 * 1024,
        .clients = 3,
        .answerTime = kAnswerTime,
        .pauseAfterHangUp = 50ms}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long long loggedBefore = LoggedRequests();
    const auto [answered, steadyAsked, steadyAnswered] = test_http::RunHalfCloseLoad(port_, c.load);
    EXPECT_EQ(answered, c.load.clients);
    EXPECT_EQ(steadyAnswered, steadyAsked);
    const long long expected = loggedBefore + c.load.clients + steadyAsked;
    EXPECT_TRUE(AllLogged(expected));
    EXPECT_EQ(LoggedRequests(), expected) << "the log counts every request once";
    EXPECT_TRUE(NoConnectionHeld()) << ConnectionsHeldOn(port_);
  }
  std::remove(bigPath.c_str());
}

// Whichever way a client goes, and at whatever point, the program ends up holding no connection
// of it.
TEST_F(Hostile, ClientsThatGoLeaveNoConnectionBehind) {
  struct Case {
    const char* name;
    std::string sent;
    enum { Reset, HangUpThenClose, Close } how;
  };
  const Case cases[] = {
      {"reset right after connecting", "", Case::Reset},
      {"reset in the middle of the request", "GET /host?m=v", Case::Reset},
      {"reset before reading the answer", "GET / HTTP/1.1\r\n\r\n", Case::Reset},
      {"half a head, then a hang-up", "GET /host?m=vu HTTP/1.1\r\nHo", Case::HangUpThenClose},
      {"a request, a hang-up and a close without reading", kPress, Case::HangUpThenClose},
      {"silent, then a close", "", Case::Close},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 20; ++i) {
      clients.push_back(std::make_unique<Client>(port_));
      ASSERT_TRUE(clients.back()->Connected());
      clients.back()->Send(c.sent);
    }
    Sleep(200);  // handlers take up what was sent
    ASSERT_GT(ConnectionsHeldOn(port_), 0) << "the system's table shows the program's connections";
    for (auto& client : clients) {
      if (c.how == Case::Reset) client->Reset();
      if (c.how == Case::HangUpThenClose) client->HangUp();
    }
    clients.clear();
    EXPECT_TRUE(NoConnectionHeld()) << ConnectionsHeldOn(port_);
  }
  EXPECT_TRUE(IsWholeAnswer(Ask(kPress))) << "the program still serves";
}

TEST_F(Hostile, HugeHeadsAreCutAtTheBoundAndTheConnectionClosed) {
  std::string lines = "GET / HTTP/1.1\r\n";
  for (int i = 0; lines.size() < 1024 * 1024; ++i) lines += "X-Padding-" + std::to_string(i) + ": aaaaaaaaaaaaaaaa\r\n";
  struct Case {
    const char* name;
    std::string head;
    bool answered;  // as it stands, when its request line is whole
  };
  const Case cases[] = {
      {"1 MiB of header lines", lines, true},
      {"1 MiB without a line end", "GET /" + std::string(1024 * 1024, 'a'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Client client(port_);
    ASSERT_TRUE(client.Connected());
    std::thread sender([&] { client.Send(c.head); });
    const std::string answer = client.ReadAnswer(c.answered ? 15s : 3s);
    sender.join();
    EXPECT_EQ(Body(answer), c.answered ? std::string(assets::AsText(assets::kMainPage)) : std::string());
    EXPECT_TRUE(client.ServerClosed());
    EXPECT_TRUE(IsWholeAnswer(Ask("GET / HTTP/1.1\r\n\r\n"))) << "the next client is served";
  }
}

// A client that sends only NUL bytes and then goes silent sent a request all the same: at the
// head's deadline (20 s) it gets no answer and one row in the log, with an empty device type, as
// the program logs every request it read. (It stays connected until then; clients that hang up
// right after their bytes have a test of their own.)
TEST_F(Hostile, AHeadOfNothingButNulBytesIsLogged) {
  Client client(port_, "127.0.0.9");
  ASSERT_TRUE(client.Connected());
  client.Send(std::string(64, '\0'));
  const auto rowOf = [&](const std::wstring& address) {
    const int rows = static_cast<int>(SendMessageW(log_, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
      if (view_->Cell(log_, row, 1) == address) return row;
    }
    return -1;
  };
  ASSERT_TRUE(WaitUntil([&] { return rowOf(L"127.0.0.9") >= 0; }, 40s)) << "no row for the client";
  EXPECT_EQ(client.ReadAnswer(1s), "");
  const int row = rowOf(L"127.0.0.9");
  EXPECT_EQ(view_->Cell(log_, row, 3), L" ()");
  EXPECT_EQ(view_->Cell(log_, row, 4), L"1");
}

TEST_F(Hostile, NoFileNameReachesAFileOutsideTheProgramFolder) {
  const std::wstring dir = ProgramDir();
  const std::string canaryName = "tastovolant_canary_" + std::to_string(GetCurrentProcessId()) + ".txt";
  const std::string secret = "canary " + std::to_string(GetTickCount64());
  const std::string outside = Narrow(dir.substr(0, dir.find_last_of(L'\\'))) + "\\" + canaryName;
  const std::string inside = Narrow(dir) + "\\" + canaryName;
  for (const std::string& path : {outside, inside}) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fputs(secret.c_str(), file);
    std::fclose(file);
  }
  // The folder without its drive: "\work\...\build\windows".
  const std::string rootless = outside.substr(2, outside.find_last_of('\\') - 2);
  std::string forward = outside;
  for (char& c : forward) c = c == '\\' ? '/' : c;
  const std::string& c = canaryName;
  const std::vector<std::string> targets = {
      "/../" + c,
      "/..\\" + c,
      "/GFX/../../" + c,
      "/GFX/..\\..\\" + c,
      "/GFX\\..\\..\\" + c,
      "/./../" + c,
      "/.. /" + c,
      "/... /" + c,
      "/.../" + c,
      "/..../" + c,
      "/%2e%2e/" + c,
      "/..%2f" + c,
      "/%2e%2e%5c" + c,
      "/" + outside,
      "/" + forward,
      "/" + forward.substr(2),
      "/\\\\?\\" + outside,
      "/\\\\.\\" + outside,
      "/\\??\\" + outside,
      "/\\\\localhost\\Z$" + rootless + "\\" + c,
      "/\\\\127.0.0.1\\Z$" + rootless + "\\" + c,
      "/" + rootless + "\\" + c,
      "/../../../../../../../../.." + rootless + "\\" + c,
      "/GFX/../../../../../../../../.." + rootless + "/" + c,
      "/" + c + "::$DATA",
      "/GFX/pp_0.png:Zone.Identifier:$DATA",
      "/CON",
      "/NUL.txt",
      "/AUX",
      "/COM1",
      "/LPT1.png",
      "/CONIN$",
  };
  std::vector<std::unique_ptr<Client>> clients;
  for (const std::string& target : targets) {
    clients.push_back(std::make_unique<Client>(port_));
    ASSERT_TRUE(clients.back()->Connected());
    clients.back()->Send("GET " + target + " HTTP/1.1\r\n\r\n");
  }
  // The server answers before it logs: once every request is logged, any answer has arrived.
  EXPECT_TRUE(AllLogged(static_cast<long long>(targets.size())));
  for (std::size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(targets[i]);
    const std::string answer = clients[i]->Arrived();
    EXPECT_EQ(answer.find(secret), std::string::npos);
    EXPECT_EQ(answer, "");
  }
  // The same file inside the folder is served, and so are the button pictures.
  EXPECT_EQ(Body(Ask("GET /" + c + " HTTP/1.1\r\n\r\n")), secret);
  EXPECT_EQ(Body(Ask("GET /GFX/pp_0.png HTTP/1.1\r\n\r\n")).substr(1, 3), "PNG");
  std::remove(outside.c_str());
  std::remove(inside.c_str());
}

}  // namespace
}  // namespace tv::e2e
