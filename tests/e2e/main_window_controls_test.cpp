/*
 * Starts the program for each test and checks its main window from outside, through window
 * messages and clicks. Each control listed in the shared layout table must sit at its rectangle
 * with its window class, clicks on the three access boxes and on their label bands must leave the
 * boxes in the combinations each step lists, and Tab must walk the focus through the controls in a
 * fixed order. SetUp finds the address-list pane because some controls are children of it rather
 * than of the window, and TearDown expects the program to exit with code 200.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include <windows.h>
#include <commctrl.h>

#include "e2e/e2e_support.h"
#include "shared/main_window_layout.h"

namespace tv::e2e {
namespace {

using namespace std::chrono_literals;

class MainWindowControls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program_.Start());
    window_ = program_.MainWindow();
    pane_ = FindPane(window_);
    ASSERT_NE(pane_, nullptr);
    SetForegroundWindow(window_);
  }
  void TearDown() override {
    program_.RequestClose();
    EXPECT_EQ(program_.WaitForExit(30s), std::optional<DWORD>(200));
  }

  HWND Box(int number) const { return GetDlgItem(window_, number); }
  std::array<bool, 3> Boxes() const {
    std::array<bool, 3> state{};
    // Boxes 9, 10 and 11 fill places 0, 1 and 2, which the steps below read as all, list and
    // range.
    for (int i = 0; i < 3; ++i) state[i] = SendMessageW(Box(9 + i), BM_GETCHECK, 0, 0) == BST_CHECKED;
    return state;
  }
  // Waits until the boxes read `expected` (the program handles a click within a loop pass).
  ::testing::AssertionResult BoxesBecome(std::array<bool, 3> expected) const {
    // Polls for up to five seconds; on failure both states print as three digits, such as "boxes
    // are 010, wanted 011".
    if (WaitUntil([&] { return Boxes() == expected; }, 5s)) return ::testing::AssertionSuccess();
    const auto now = Boxes();
    return ::testing::AssertionFailure() << "boxes are " << now[0] << now[1] << now[2] << ", wanted " << expected[0]
                                         << expected[1] << expected[2];
  }
  RunningProgram program_;
  HWND window_ = nullptr;
  HWND pane_ = nullptr;
};

TEST_F(MainWindowControls, EveryControlHasItsNumberAndRectangle) {
  // The window class of each kind of control; nullptr: our own picture class.
  const auto classOf = [](ControlKind kind) -> const wchar_t* {
    switch (kind) {
      case ControlKind::Picture:
        return nullptr;
      case ControlKind::Spin:
        return L"Edit";
      case ControlKind::PushButton:
      case ControlKind::CheckBox:
      case ControlKind::ImageButton:
        return L"Button";
      case ControlKind::AddressField:
        return L"SysIPAddress32";
      case ControlKind::ColumnList:
        return L"SysListView32";
      case ControlKind::VerticalScrollBar:
        return L"ScrollBar";
      default:
        return L"?";
    }
  };
  for (const ControlPlace& place : kMainWindowLayout) {
    SCOPED_TRACE(place.number);
    // Controls whose layout entry names the address-list pane are looked up as children of the
    // pane, the rest as children of the main window.
    HWND control = GetDlgItem(place.window == kAddressListPane ? pane_ : window_, place.number);
    ASSERT_NE(control, nullptr);
    // The layout gives position and size; RECT wants edges, so x 10 with width 100 gives right
    // 110.
    RECT expected{place.rect.x, place.rect.y, place.rect.x + place.rect.width, place.rect.y + place.rect.height};
    // A spin control is its text part; the arrows take the right 11 pixels.
    if (place.kind == ControlKind::Spin) expected.right -= 11;
    const RECT r = PlacedRect(control);
    EXPECT_EQ(r.left, expected.left);
    EXPECT_EQ(r.top, expected.top);
    EXPECT_EQ(r.right, expected.right);
    EXPECT_EQ(r.bottom, expected.bottom);
    if (const wchar_t* className = classOf(place.kind)) {
      wchar_t name[64] = {};
      GetClassNameW(control, name, 64);
      EXPECT_EQ(_wcsicmp(name, className), 0) << std::wstring(name).size();
    }
  }
  const RECT pane = PlacedRect(pane_);
  EXPECT_EQ(pane.left, kAddressPaneRect.x);
  EXPECT_EQ(pane.top, kAddressPaneRect.y);
  EXPECT_EQ(pane.right - pane.left, kAddressPaneRect.width);
  EXPECT_EQ(pane.bottom - pane.top, kAddressPaneRect.height);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(pane_, 12))) << "the scroll bar starts hidden";
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, 7))) << "the logo raises no control event";

  wchar_t text[64] = {};
  GetWindowTextW(GetDlgItem(window_, 17), text, 64);
  EXPECT_STREQ(text, L"Server starten.");
  // Another program's edit text is read by message, not as a caption.
  SendMessageW(GetDlgItem(window_, 16), WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, L"80");

  HWND log = GetDlgItem(window_, 8);
  // The list view's header control is the one that knows how many columns there are.
  HWND header = reinterpret_cast<HWND>(SendMessageW(log, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 6);
  const int widths[6] = {100, 100, 100, 100, 100, 90};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(SendMessageW(log, LVM_GETCOLUMNWIDTH, i, 0), widths[i]) << i;
  // The log lets only one row be selected at a time.
  EXPECT_TRUE(GetWindowLongPtrW(log, GWL_STYLE) & LVS_SINGLESEL);
}

TEST_F(MainWindowControls, ClickingTheBoxesKeepsTheAccessModeRules) {
  struct Step {
    int box;
    std::array<bool, 3> after;
  };
  // Each expected state follows from the one before, so the steps must run in this order: after
  // {list, range}, box 9 gives all alone, and a second click on 9 clears everything.
  const Step steps[] = {
      {10, {false, true, false}}, {11, {false, true, true}},  // list and range together
      {9, {true, false, false}},                              // all clears the other two
      {9, {false, false, false}},                             // a checked all clears to nothing
      {11, {false, false, true}}, {9, {true, false, false}}, {10, {false, true, false}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.box);
    const RECT r = PlacedRect(Box(s.box));
    // Clicks six pixels inside the box's top-left corner, so the click lands on the box itself and
    // not on its edge.
    ClickAt(window_, r.left + 6, r.top + 6);
    EXPECT_TRUE(BoxesBecome(s.after));
  }
}

TEST_F(MainWindowControls, ReleasesOverTheLabelBandsToggleTheirBoxes) {
  struct Step {
    int x, y;
    std::array<bool, 3> after;
  };
  // The steps name bands by position, so these checks tie each band to its box first.
  const Rect all = kLabelBands[0].area, list = kLabelBands[1].area, range = kLabelBands[2].area;
  ASSERT_EQ(kLabelBands[0].box, 9);
  ASSERT_EQ(kLabelBands[1].box, 10);
  ASSERT_EQ(kLabelBands[2].box, 11);
  // Subtracting one gives the last pixel still inside the band, so a click there tests the band's
  // far edge.
  const auto right = [](const Rect& r) { return r.x + r.width - 1; };
  const auto bottom = [](const Rect& r) { return r.y + r.height - 1; };
  const int across = 400;  // a column through every band
  // The first two points hit the band's opposite corners, so the all box is ticked and then
  // cleared by two clicks on its own band.
  const Step steps[] = {
      {all.x, all.y, {true, false, false}},           {right(all), bottom(all), {false, false, false}},
      {across, list.y, {false, true, false}},         {across, range.y, {false, true, true}},
      {all.x + 136, all.y + 7, {true, false, false}}, {across, bottom(range), {false, false, true}},
      {across, bottom(list), {false, true, true}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
    ClickAt(window_, s.x, s.y);
    EXPECT_TRUE(BoxesBecome(s.after));
  }
  // Just outside the bands nothing changes.
  const auto before = Boxes();
  // Each point lies one pixel past a band edge: left, right, below all, and above range.
  for (auto [x, y] : {std::pair{all.x - 1, all.y}, std::pair{right(all) + 1, all.y},
                      std::pair{all.x + 6, bottom(all) + 1}, std::pair{all.x + 136, range.y - 1}}) {
    ClickAt(window_, x, y);
  }
  // A control event would show within a pass; give the program many passes to prove none came.
  Sleep(300);
  EXPECT_EQ(Boxes(), before);
}

TEST_F(MainWindowControls, TabMovesThroughTheControlsInTheirOrder) {
  const RECT port = PlacedRect(GetDlgItem(window_, 16));
  // Starting on the port field, number 16, makes the first Tab land on 17, the first entry of the
  // order.
  ClickAt(window_, port.left + 5, port.top + 5);
  ASSERT_TRUE(WaitUntil([&] { return FocusedControl(window_) == GetDlgItem(window_, 16); }, 5s));
  // Control numbers that take the focus, in creation order. An address field's focus lies in one
  // of its parts, so the focused window is named by its ancestor that is one of our controls.
  const std::vector<int> order = {17, 9, 10, 13, 11, 14, 15, 8, 16};
  const auto focusedNumber = [&] {
    // The walk also stops at the pane, so the pane itself never counts as a control; the result is
    // 0 when the focus is outside the window's controls.
    for (HWND w = FocusedControl(window_); w && w != window_ && w != pane_; w = GetParent(w)) {
      if (GetParent(w) == window_ || GetParent(w) == pane_) return GetDlgCtrlID(w);
    }
    return 0;
  };
  for (int expected : order) {
    PressKey(VK_TAB);
    EXPECT_TRUE(WaitUntil([&] { return focusedNumber() == expected; }, 3s))
        << "wanted " << expected << ", focus on " << focusedNumber();
  }
  PressKey(VK_TAB, /*shift=*/true);
  EXPECT_TRUE(WaitUntil([&] { return focusedNumber() == 8; }, 3s)) << "Shift+Tab goes back";
}

}  // namespace
}  // namespace tv::e2e
