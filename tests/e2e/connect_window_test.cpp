// The connect window from the outside, as a user and a phone would meet it: opened from the system
// menu and by a click on the device picture, its code read by a QR reader off a screenshot, refused
// devices listed and let in. Runs in a network namespace of its own (connect_window_test.sh), whose
// adapters' addresses the script names in TASTOVOLANT_NETNS_ADDRESSES, the one with the default
// gateway first. Every request goes to loopback.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "assets/catalogue.h"
#include "e2e/e2e_support.h"
#include "e2e/screen_reader.h"
#include "shared/numbered.h"
#include "support/http_client.h"

namespace tv::e2e {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kConnectTitle[] = L"Tastovolant - Handy verbinden";
const std::string kStopped = "Der Server ist aus. Dr\374cken Sie im Hauptfenster auf \"Server starten.\"";

// The namespace's addresses, the one with the default gateway first.
std::vector<std::string> NamespaceAddresses() {
  std::istringstream words(Narrow(Environment(L"TASTOVOLANT_NETNS_ADDRESSES")));
  return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.push_back(Narrow(text));
  }
  return items;
}

// One request from `source` (an address of 127/8) to the program on loopback; the answer's body,
// or what went wrong.
std::string BodyOf(int port, const char* source, const std::string& target = "/") {
  test_http::Client client(port, source);
  if (!client.Connected()) return "(" + client.Failure() + ")";
  client.Send("GET " + target + " HTTP/1.1\r\nHost: pc\r\nUser-Agent: Mozilla/5.0 (iPhone; CPU)\r\n\r\n");
  // The head, then as much body as it announces; the connection stays open, as a browser's.
  const std::string answer = client.ReadAnswer();
  const std::size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? "(no answer: " + answer + ")" : answer.substr(end + 4);
}

class ConnectWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    addresses_ = NamespaceAddresses();
    ASSERT_EQ(addresses_.size(), 2u) << "run by connect_window_test.sh, which makes the network namespace";
    ASSERT_TRUE(program_.Start());
    main_ = program_.MainWindow();
    SetForegroundWindow(main_);
  }
  void TearDown() override {
    program_.RequestClose();
    EXPECT_EQ(program_.WaitForExit(30s), std::optional<DWORD>(200));
  }

  HWND Control(int number) const { return GetDlgItem(connect_, number); }
  std::string Text(int number) const { return Narrow(TextOf(Control(number))); }
  bool Shown(int number) const { return IsWindowVisible(Control(number)) != FALSE; }

  bool StartServer(int port) {
    const std::wstring text = std::to_wstring(port);
    SendMessageW(GetDlgItem(main_, kPortSpin), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    PostMessageW(GetDlgItem(main_, kServerButton), BM_CLICK, 0, 0);
    if (WaitUntil([&] { return TextOf(GetDlgItem(main_, kServerButton)) == L"Server beenden."; }, 5s)) return true;
    ADD_FAILURE() << "the server did not start; " << OpenMessageBoxReport(program_.ProcessId());
    return false;
  }
  void Tick(int box, bool ticked) {
    if ((SendMessageW(GetDlgItem(main_, box), BM_GETCHECK, 0, 0) == BST_CHECKED) == ticked) return;
    PostMessageW(GetDlgItem(main_, box), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitUntil(
        [&] { return (SendMessageW(GetDlgItem(main_, box), BM_GETCHECK, 0, 0) == BST_CHECKED) == ticked; }, 5s));
  }
  bool Ticked(int box) const { return SendMessageW(GetDlgItem(main_, box), BM_GETCHECK, 0, 0) == BST_CHECKED; }

  // The window once it is there and shows a state line.
  bool FindConnectWindow() {
    return WaitUntil(
        [&] {
          connect_ = FindProgramWindow(program_.ProcessId(), kConnectTitle);
          return connect_ && !TextOf(Control(kConnectStateText)).empty();
        },
        10s);
  }
  bool OpenByMenu() {
    PostMessageW(main_, WM_SYSCOMMAND, kConnectMenuEntry, 0);
    return FindConnectWindow();
  }
  // Waits for what the window shows to follow a change: it refreshes a few times a second.
  template <class Condition>
  bool Follows(Condition condition) {
    return WaitUntil(condition, 1s);
  }
  // The user chooses a list's entry: the list's choice, then its notification, as a click gives.
  void Choose(int list, int index) {
    SendMessageW(Control(list), LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(connect_, WM_COMMAND, MAKEWPARAM(list, LBN_SELCHANGE), reinterpret_cast<LPARAM>(Control(list)));
  }
  int IndexOfDevice(const std::string& address) {
    const std::vector<std::string> items = ListItems(Control(kConnectRefusedList));
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].find("\t" + address + "\t") != std::string::npos) return static_cast<int>(i);
    }
    return -1;
  }
  std::string Codes(const std::string& screenshot) {
    // Painted by now: the address text is set right before the window is laid out.
    Sleep(300);
    const std::optional<Image> shot = CaptureClientArea(connect_);
    return shot ? ReadCodes(*shot, screenshot) : "(no capture)";
  }

  WinsockSession winsock_;
  RunningProgram program_;
  HWND main_ = nullptr;
  HWND connect_ = nullptr;
  std::vector<std::string> addresses_;
};

TEST_F(ConnectWindowTest, TheMenuEntryOpensItAndItsCodeIsTheAddressAtTheServersPort) {
  const int port = FreePort();
  ASSERT_TRUE(StartServer(port));
  ASSERT_TRUE(OpenByMenu());
  std::string suffix = ":";
  suffix += std::to_string(port) + "/";
  // The gateway's adapter first, the other one listed too; the code is the first one's address.
  EXPECT_EQ(ListItems(Control(kConnectAddressList)), addresses_);
  EXPECT_EQ(Text(kConnectAddressText), "http://" + addresses_[0] + suffix);
  EXPECT_EQ(Codes("connect_menu"), "http://" + addresses_[0] + suffix + "\n");

  Choose(kConnectAddressList, 1);
  ASSERT_TRUE(Follows([&] { return Text(kConnectAddressText) == "http://" + addresses_[1] + suffix; }));
  EXPECT_EQ(Codes("connect_second_address"), "http://" + addresses_[1] + suffix + "\n");

  // Opening again brings the one window forward.
  PostMessageW(main_, WM_SYSCOMMAND, kConnectMenuEntry, 0);
  Sleep(500);
  int windows = 0;
  EnumWindows(
      [](HWND window, LPARAM count) -> BOOL {
        wchar_t title[64] = {};
        GetWindowTextW(window, title, 64);
        if (IsWindowVisible(window) && std::wstring(title) == kConnectTitle) ++*reinterpret_cast<int*>(count);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  EXPECT_EQ(windows, 1);
}

TEST_F(ConnectWindowTest, AClickOnTheDevicePictureOpensItAndPortZeroShowsTheSystemsChoice) {
  ASSERT_TRUE(StartServer(0));
  ClickAt(main_, 150, 185);
  ASSERT_TRUE(FindConnectWindow());
  const std::string codes = Codes("connect_port_zero");
  const std::string prefix = "http://" + addresses_[0] + ":";
  ASSERT_EQ(codes.rfind(prefix, 0), 0u) << codes;
  const int port = std::atoi(codes.c_str() + prefix.size());
  ASSERT_GT(port, 0) << codes;
  EXPECT_EQ(codes, prefix + std::to_string(port) + "/\n");
  EXPECT_NE(Text(kConnectStateText).find("Port " + std::to_string(port) + ","), std::string::npos)
      << Text(kConnectStateText);
  // The server really is there.
  EXPECT_EQ(BodyOf(port, "127.0.0.1"), assets::AsText(assets::kRefusalPage));
}

TEST_F(ConnectWindowTest, EachStateOfTheServerAndItsScreenshot) {
  ASSERT_TRUE(OpenByMenu());
  EXPECT_EQ(Text(kConnectStateText), kStopped);
  // Stopped, the code is for the port the field names, 80 at first.
  EXPECT_EQ(Codes("connect_stopped"), "http://" + addresses_[0] + "/\n");
  EXPECT_TRUE(Shown(kConnectNoneRefusedText));

  const int port = FreePort();
  ASSERT_TRUE(StartServer(port));
  const std::string running = "Der Server l\344uft auf Port " + std::to_string(port);
  ASSERT_TRUE(Follows([&] { return Text(kConnectStateText).rfind(running + ", aber", 0) == 0; }))
      << Text(kConnectStateText);
  EXPECT_EQ(Codes("connect_running_nobody"), "http://" + addresses_[0] + ":" + std::to_string(port) + "/\n");

  Tick(kAllowAllBox, true);
  ASSERT_TRUE(Follows([&] { return Text(kConnectStateText) == running + "."; })) << Text(kConnectStateText);
  Codes("connect_serving");

  Tick(kAllowAllBox, false);
  EXPECT_EQ(BodyOf(port, "127.0.0.5"), assets::AsText(assets::kRefusalPage));
  ASSERT_TRUE(Follows([&] { return IndexOfDevice("127.0.0.5") == 0; }));
  EXPECT_TRUE(Shown(kConnectRefusedList));
  EXPECT_TRUE(Shown(kConnectAllowButton));
  EXPECT_FALSE(Shown(kConnectNoneRefusedText));
  Codes("connect_refused_devices");
}

TEST_F(ConnectWindowTest, AllowingLetsTheDeviceInAndNoOtherOne) {
  const int port = FreePort();
  ASSERT_TRUE(StartServer(port));
  ASSERT_TRUE(OpenByMenu());
  const std::string refusal(assets::AsText(assets::kRefusalPage)), page(assets::AsText(assets::kMainPage));
  ASSERT_EQ(BodyOf(port, "127.0.0.5"), refusal);
  ASSERT_EQ(BodyOf(port, "127.0.0.6"), refusal);
  // Within a second of its refusal.
  ASSERT_TRUE(Follows([&] { return IndexOfDevice("127.0.0.5") >= 0 && IndexOfDevice("127.0.0.6") >= 0; }))
      << ::testing::PrintToString(ListItems(Control(kConnectRefusedList)));

  Choose(kConnectRefusedList, IndexOfDevice("127.0.0.5"));
  PostMessageW(Control(kConnectAllowButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(Follows([&] { return IndexOfDevice("127.0.0.5") < 0; }));
  EXPECT_EQ(FindMessageBox(program_.ProcessId()), nullptr);
  EXPECT_TRUE(Ticked(kAllowListBox));
  EXPECT_EQ(BodyOf(port, "127.0.0.5"), page);
  EXPECT_EQ(BodyOf(port, "127.0.0.6"), refusal);
  EXPECT_GE(IndexOfDevice("127.0.0.6"), 0);
  Codes("connect_after_allowing");
}

TEST_F(ConnectWindowTest, WithOnlyTheRangeTickedTheQuestionComesFirst) {
  const int port = FreePort();
  ASSERT_TRUE(StartServer(port));
  Tick(kAllowRangeBox, true);
  ASSERT_TRUE(OpenByMenu());
  ASSERT_EQ(BodyOf(port, "127.0.0.5"), assets::AsText(assets::kRefusalPage));
  ASSERT_TRUE(Follows([&] { return IndexOfDevice("127.0.0.5") == 0; }));

  for (int answer : {IDNO, IDYES}) {
    SCOPED_TRACE(answer == IDNO ? "no" : "yes");
    PostMessageW(Control(kConnectAllowButton), BM_CLICK, 0, 0);
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = FindMessageBox(program_.ProcessId())) != nullptr; }, 5s));
    EXPECT_EQ(MessageBoxTitle(box), L"Tastovolant");
    EXPECT_EQ(Narrow(MessageBoxText(box)),
              "Solange die Liste angekreuzt ist, gilt der IP-Bereich nicht. Das Ger\344t trotzdem erlauben?");
    if (answer == IDYES) {
      if (const std::optional<Image> shot = CaptureClientArea(box)) SaveScreenshot(*shot, "connect_range_question");
    }
    PostMessageW(GetDlgItem(box, answer), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return FindMessageBox(program_.ProcessId()) == nullptr; }, 5s));
    if (answer == IDNO) {
      Sleep(500);
      EXPECT_FALSE(Ticked(kAllowListBox));
      EXPECT_EQ(IndexOfDevice("127.0.0.5"), 0);
      EXPECT_EQ(BodyOf(port, "127.0.0.5"), assets::AsText(assets::kRefusalPage));
    } else {
      ASSERT_TRUE(Follows([&] { return IndexOfDevice("127.0.0.5") < 0; }));
      EXPECT_TRUE(Ticked(kAllowListBox));
      EXPECT_TRUE(Ticked(kAllowRangeBox));
      EXPECT_EQ(BodyOf(port, "127.0.0.5"), assets::AsText(assets::kMainPage));
    }
  }
}

// Read by a screen reader: every control has its name (the texts their own), the code names the
// address it encodes, and the refused devices are read one by one: time, address, device type.
TEST_F(ConnectWindowTest, AScreenReaderReadsEveryControlAndEachRefusedDevice) {
  ComSession com;
  const int port = FreePort();
  ASSERT_TRUE(StartServer(port));
  ASSERT_EQ(BodyOf(port, "127.0.0.5"), assets::AsText(assets::kRefusalPage));
  ASSERT_TRUE(OpenByMenu());
  ASSERT_TRUE(Follows([&] { return IndexOfDevice("127.0.0.5") == 0; }));
  const std::string address = "http://" + addresses_[0] + ":" + std::to_string(port) + "/";
  const std::wstring nobody = Wide("Der Server l\344uft auf Port " + std::to_string(port) +
                                   ", aber noch hat niemand Zugriff. W\344hlen Sie im Hauptfenster, wer die "
                                   "Fernbedienung benutzen darf.");
  struct Expected {
    int control;
    std::wstring name;
    LONG role;  // 0: a standard control, whose role Wine's generic object does not tell
  };
  const Expected table[] = {
      {kConnectStateText, nobody, 0},
      {kConnectScanText, L"Scannen Sie den Code mit der Kamera des Handys, oder geben Sie dort diese Adresse ein:", 0},
      {kConnectCodeView, Wide("QR-Code der Adresse " + address), ROLE_SYSTEM_GRAPHIC},
      {kConnectAddressText, Wide(address), 0},
      {kConnectAddressList, L"Adressen dieses PCs", ROLE_SYSTEM_LIST},
      {kConnectRefusedTitle, Wide("Abgewiesene Ger\344te"), 0},
      {kConnectRefusedList, Wide("Abgewiesene Ger\344te"), ROLE_SYSTEM_LIST},
      {kConnectAllowButton, L"Erlauben", 0},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.control);
    const std::optional<Spoken> spoken = ReadWindow(Control(e.control));
    ASSERT_TRUE(spoken.has_value());
    EXPECT_EQ(spoken->name, e.name) << Narrow(spoken->name);
    if (e.role != 0) EXPECT_EQ(spoken->role, e.role);
  }
  const std::optional<ReaderObject> addressList = ReaderObject::Of(Control(kConnectAddressList));
  ASSERT_TRUE(addressList.has_value());
  EXPECT_EQ(addressList->ItemNames(), (std::vector<std::wstring>{Wide(addresses_[0]), Wide(addresses_[1])}));

  const std::optional<ReaderObject> refused = ReaderObject::Of(Control(kConnectRefusedList));
  ASSERT_TRUE(refused.has_value());
  const std::vector<std::wstring> devices = refused->ItemNames();
  ASSERT_EQ(devices.size(), 1u);
  const std::string device = Narrow(devices[0]);
  // "HH:MM:SS, 127.0.0.5, iPhone (Mozilla/5.0)"
  EXPECT_EQ(device.size(), 8 + std::string(", 127.0.0.5, iPhone (Mozilla/5.0)").size()) << device;
  EXPECT_EQ(device.substr(8), ", 127.0.0.5, iPhone (Mozilla/5.0)") << device;
  EXPECT_EQ(refused->Read(1).role, ROLE_SYSTEM_LISTITEM);
  EXPECT_TRUE(refused->Read(1).state & STATE_SYSTEM_SELECTED) << "the list chooses the newest";
}

TEST_F(ConnectWindowTest, ItsCloseBoxAndEscCloseOnlyIt) {
  ASSERT_TRUE(OpenByMenu());
  PostMessageW(connect_, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(connect_); }, 5s));
  EXPECT_TRUE(IsWindowVisible(main_));
  EXPECT_FALSE(program_.WaitForExit(300ms).has_value());

  ASSERT_TRUE(OpenByMenu());
  SetForegroundWindow(connect_);
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == connect_; }, 5s));
  PressKey(VK_ESCAPE);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(connect_); }, 5s));
  EXPECT_TRUE(IsWindowVisible(main_));
  EXPECT_FALSE(program_.WaitForExit(300ms).has_value());
}

}  // namespace
}  // namespace tv::e2e
