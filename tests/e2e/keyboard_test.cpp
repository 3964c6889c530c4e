// Everything a mouse does, done with the keyboard alone: keys sent to the program's window in the
// foreground, as a user without a mouse presses them. Only the phone's request comes from elsewhere.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/catalogue.h"
#include "e2e/e2e_support.h"
#include "platform/image.h"
#include "shared/controls.h"
#include "shared/numbered.h"
#include "support/http_client.h"

namespace tv::e2e {
namespace {

using namespace std::chrono_literals;

// Types digits and dots.
void Type(const std::string& text) {
  for (char c : text) {
    PressKey(c == '.' ? VK_OEM_PERIOD : static_cast<WORD>(c));
    Sleep(30);
  }
}

// The body of the answer to "/" for a client at `source` (an address of 127/8).
std::string PageFor(int port, const char* source) {
  return test_http::Body(
      test_http::Ask(port, "GET / HTTP/1.1\r\nHost: pc\r\nUser-Agent: Mozilla/5.0 (iPhone; CPU)\r\n\r\n", source));
}

class KeyboardAlone : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program_.Start());
    main_ = program_.MainWindow();
    pane_ = FindPane(main_);
    ASSERT_NE(pane_, nullptr);
    SetForegroundWindow(main_);
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main_; }, 10s));
  }
  void TearDown() override {
    program_.RequestClose();
    EXPECT_EQ(program_.WaitForExit(30s), std::optional<DWORD>(200));
  }

  // The number of the control that has the focus in `window` (an address field's part counts as
  // its field); 0 for none of the window's controls.
  int Focused(HWND window) const {
    for (HWND w = FocusedControl(window); w && w != window; w = GetParent(w)) {
      const HWND parent = GetParent(w);
      if (parent == window || parent == pane_) return GetDlgCtrlID(w);
    }
    return 0;
  }
  ::testing::AssertionResult TabTo(HWND window, int control) const {
    PressKey(VK_TAB);
    if (WaitUntil([&] { return Focused(window) == control; }, 3s)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "wanted the focus on " << control << ", it is on " << Focused(window);
  }
  bool Ticked(int box) const { return SendMessageW(GetDlgItem(main_, box), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  std::vector<int> RowNumbers() const {
    std::vector<int> numbers;
    for (HWND child = GetWindow(pane_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (GetDlgCtrlID(child) >= 1000) numbers.push_back(GetDlgCtrlID(child));
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }
  // What an address field shows, its four parts joined by dots. (IPM_GETADDRESS would have the
  // program write into its own memory at this process's address.)
  std::string FieldText(HWND field) const {
    std::vector<std::pair<LONG, std::string>> parts;
    for (HWND part = GetWindow(field, GW_CHILD); part; part = GetWindow(part, GW_HWNDNEXT)) {
      wchar_t text[8] = {};
      SendMessageW(part, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(text));
      parts.emplace_back(PlacedRect(part).left, Narrow(text));
    }
    std::sort(parts.begin(), parts.end());
    std::string joined;
    for (const auto& [left, text] : parts) joined += (joined.empty() ? "" : ".") + text;
    return joined;
  }
  std::wstring TextOf(HWND window) const {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
  }

  WinsockSession winsock_;
  RunningProgram program_;
  HWND main_ = nullptr;
  HWND pane_ = nullptr;
};

TEST_F(KeyboardAlone, EveryActionOfTheMainWindowAndTheConnectWindow) {
  // The port, then the server.
  ASSERT_TRUE(TabTo(main_, kPortSpin));
  const int port = FreePort();
  Type(std::to_string(port));
  ASSERT_TRUE(TabTo(main_, kServerButton));
  PressKey(VK_SPACE);
  ASSERT_TRUE(WaitUntil([&] { return TextOf(GetDlgItem(main_, kServerButton)) == L"Server beenden."; }, 5s))
      << OpenMessageBoxReport(program_.ProcessId());

  // Each box, by its rules.
  ASSERT_TRUE(TabTo(main_, kAllowAllBox));
  PressKey(VK_SPACE);
  EXPECT_TRUE(WaitUntil([&] { return Ticked(kAllowAllBox); }, 3s));
  ASSERT_TRUE(TabTo(main_, kAllowListBox));
  PressKey(VK_SPACE);
  EXPECT_TRUE(WaitUntil([&] { return Ticked(kAllowListBox) && !Ticked(kAllowAllBox); }, 3s));

  // A row: added with Enter on the add button, an address typed into it, its info box shown and
  // closed, and the row removed.
  ASSERT_TRUE(TabTo(main_, kAddAddressButton));
  PressKey(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return RowNumbers().size() == 3; }, 5s));
  const std::vector<int> row = RowNumbers();
  ASSERT_TRUE(TabTo(main_, row[0]));
  Type("127.0.0.8");
  EXPECT_TRUE(WaitUntil([&] { return FieldText(GetDlgItem(pane_, row[0])) == "127.0.0.8"; }, 3s))
      << FieldText(GetDlgItem(pane_, row[0]));
  ASSERT_TRUE(TabTo(main_, row[1]));
  PressKey(VK_SPACE);
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = FindMessageBox(program_.ProcessId())) != nullptr; }, 5s));
  EXPECT_EQ(MessageBoxTitle(box), L"Field 1");
  PressKey(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return FindMessageBox(program_.ProcessId()) == nullptr; }, 5s));
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == main_ && Focused(main_) == row[1]; }, 5s))
      << "the focus comes back to the info button, on " << Focused(main_);
  ASSERT_TRUE(TabTo(main_, row[2]));
  PressKey(VK_SPACE);
  ASSERT_TRUE(WaitUntil([&] { return RowNumbers().empty(); }, 5s));
  EXPECT_TRUE(WaitUntil([&] { return Focused(main_) == kAddAddressButton; }, 3s))
      << "the focus stays in the list, on " << Focused(main_);

  ASSERT_TRUE(TabTo(main_, kAllowRangeBox));
  PressKey(VK_SPACE);
  EXPECT_TRUE(WaitUntil([&] { return Ticked(kAllowRangeBox) && Ticked(kAllowListBox); }, 3s));

  // A phone is refused; the connect window, opened from the system menu (its last entry), lets it in.
  ASSERT_EQ(PageFor(port, "127.0.0.5"), assets::AsText(assets::kRefusalPage));
  PressWith(VK_MENU, VK_SPACE);
  Sleep(300);
  PressKey(VK_UP);
  PressKey(VK_RETURN);
  HWND connect = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] { return (connect = FindProgramWindow(program_.ProcessId(), L"Tastovolant - Handy verbinden")) != nullptr; },
      10s));
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == connect; }, 5s));
  const HWND refused = GetDlgItem(connect, kConnectRefusedList);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(refused) && SendMessageW(refused, LB_GETCOUNT, 0, 0) == 1; }, 5s));
  // Tab goes round the window's tab stops (the PC's addresses, when it has several) to the list.
  for (int tabs = 0; tabs < 4 && Focused(connect) != kConnectRefusedList; ++tabs) {
    PressKey(VK_TAB);
    Sleep(100);
  }
  ASSERT_EQ(Focused(connect), kConnectRefusedList);
  ASSERT_TRUE(TabTo(connect, kConnectAllowButton));
  PressKey(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return PageFor(port, "127.0.0.5") == assets::AsText(assets::kMainPage); }, 5s));
  EXPECT_EQ(RowNumbers().size(), 3u);
  EXPECT_EQ(FindMessageBox(program_.ProcessId()), nullptr);
}

// With more rows than the pane's three lines, Tab still reaches each row's controls, and the pane
// scrolls to show the one with the focus.
TEST_F(KeyboardAlone, TabBringsEachRowIntoSight) {
  const HWND add = GetDlgItem(pane_, kAddAddressButton);
  for (int row = 1; row <= 5; ++row) {
    PostMessageW(add, BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return RowNumbers().size() == static_cast<std::size_t>(3 * row); }, 5s));
    SendMessageW(GetDlgItem(pane_, RowNumbers()[static_cast<std::size_t>(3 * row - 3)]), IPM_SETADDRESS, 0,
                 MAKEIPADDRESS(10, 0, 0, row));
  }
  // The pane shows the last rows; the first row's controls are out of sight above.
  const std::vector<int> rows = RowNumbers();
  ASSERT_TRUE(WaitUntil([&] { return PlacedRect(GetDlgItem(pane_, rows[0])).top < 0; }, 5s));
  // Round the window's tab stops to the add button, wherever the focus is now.
  for (int tabs = 0; tabs < 30 && Focused(main_) != kAddAddressButton; ++tabs) {
    PressKey(VK_TAB);
    Sleep(50);
  }
  ASSERT_EQ(Focused(main_), kAddAddressButton);
  for (int control : rows) {
    ASSERT_TRUE(TabTo(main_, control));
    const HWND focused = GetDlgItem(pane_, control);
    EXPECT_TRUE(WaitUntil(
        [&] {
          const RECT placed = PlacedRect(focused);
          return placed.top >= 0 && placed.bottom <= 66;
        },
        3s))
        << control << " stands at " << PlacedRect(focused).top;
  }
  // Shift+Tab goes back up, to the first row's field.
  for (std::size_t i = rows.size() - 1; i-- > 0;) {
    PressKey(VK_TAB, /*shift=*/true);
    ASSERT_TRUE(WaitUntil([&] { return Focused(main_) == rows[i]; }, 3s));
  }
  EXPECT_TRUE(WaitUntil([&] { return PlacedRect(GetDlgItem(pane_, rows[0])).top == 0; }, 3s));
}

// Once a key is used the focus shows on every control, also on those that would not show it of
// themselves: a box, whose text is its label picture, outlines the label; the empty client log
// outlines itself below its header.
TEST_F(KeyboardAlone, TheFocusShowsOnABoxsLabelAndOnTheEmptyClientLog) {
  const auto shot = [&] {
    Sleep(300);  // painted by now
    const std::optional<Image> taken = CaptureClientArea(main_);
    return taken ? *taken : Image();
  };
  // Pixels of `area` that differ between two shots.
  const auto differing = [](const Image& a, const Image& b, Rect area) {
    int count = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
      for (int x = area.x; x < area.x + area.width; ++x) count += !(a.At(x, y) == b.At(x, y));
    }
    return count;
  };
  const Rect allLabel{320, 150, 300, 16};
  const Rect log{10, 380, 620, 90};
  const Image before = shot();
  ASSERT_FALSE(before.Empty());

  ASSERT_TRUE(TabTo(main_, kPortSpin));
  for (int control : {kServerButton, kAllowAllBox}) ASSERT_TRUE(TabTo(main_, control));
  const Image onBox = shot();
  SaveScreenshot(onBox, "keyboard_focus_on_box");
  // A dotted outline round the band: every other pixel of its edges.
  EXPECT_GT(differing(before, onBox, allLabel), 250) << "no outline on the label";

  for (int control : {kAllowListBox, kAddAddressButton, kAllowRangeBox, kRangeFromField, kRangeToField, kClientLog}) {
    ASSERT_TRUE(TabTo(main_, control));
  }
  const Image onLog = shot();
  SaveScreenshot(onLog, "keyboard_focus_on_client_log");
  EXPECT_EQ(differing(before, onLog, allLabel), 0) << "the outline goes with the focus";
  EXPECT_GT(differing(before, onLog, log), 600) << "no outline in the client log";
  ASSERT_TRUE(TabTo(main_, kPortSpin));
  EXPECT_EQ(differing(before, shot(), log), 0);
}

}  // namespace
}  // namespace tv::e2e
