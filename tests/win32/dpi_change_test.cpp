// The Win32 windowing adapter when its main window moves to a display of another DPI, in-process
// under Wine, whose one DPI is the system's. The program's figures stay in 96-DPI pixels; what the
// windows show follows the DPI the move brings, and goes back with a move back.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/win32/ui_win32.h"

namespace tv {
namespace {

constexpr int kButton = 30;
constexpr int kPicture = 31;
constexpr int kList = 32;

void Settle() {
  MSG message;
  for (int pass = 0; pass < 30; ++pass) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(2);
  }
}

RECT Placed(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// What the system tells a window that has moved to a display of `dpi`.
void MoveToDisplayOf(HWND window, int dpi) {
  RECT suggested{};
  GetWindowRect(window, &suggested);
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

int FontHeight(HWND control) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font.lfHeight;
}

int IconWidth(HWND window, WPARAM which) {
  const auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0));
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return 0;
  BITMAP colour{};
  GetObjectW(info.hbmColor, sizeof colour, &colour);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return colour.bmWidth;
}

TEST(Win32DpiChange, EverythingFollowsTheMainWindowToAnotherDpiAndBack) {
  Win32Ui ui;
  ui.Initialise();
  ASSERT_TRUE(ui.OpenMainWindow("Scaled", 200, 150));
  const HWND main = FindWindowW(nullptr, L"Scaled");
  ASSERT_NE(main, nullptr);
  const int system = ui.Dpi();
  ASSERT_EQ(system, 96) << "the tests' prefix is at 96 DPI";

  ControlPlan button;
  button.kind = ControlKind::PushButton;
  button.number = kButton;
  button.rect = {10, 21, 100, 23};
  button.text = "Knopf";
  ASSERT_EQ(ui.CreateControl(kMainWindow, button), kButton);
  ControlPlan picture;
  picture.kind = ControlKind::Picture;
  picture.number = kPicture;
  picture.rect = {120, 20, 40, 30};
  picture.picture = std::make_shared<const Image>(40, 30, Rgba{250, 10, 10, 255});
  ASSERT_EQ(ui.CreateControl(kMainWindow, picture), kPicture);
  ControlPlan list;
  list.kind = ControlKind::ColumnList;
  list.number = kList;
  list.rect = {10, 60, 180, 80};
  list.columns = {{"A", 101}, {"B", 75}};
  ASSERT_EQ(ui.CreateControl(kMainWindow, list), kList);
  ui.ShowMainWindow();
  Settle();
  const HWND buttonWindow = GetDlgItem(main, kButton);
  const HWND pictureWindow = GetDlgItem(main, kPicture);
  const HWND listWindow = GetDlgItem(main, kList);
  const int stockHeight = FontHeight(buttonWindow);
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageW(buttonWindow, WM_GETFONT, 0, 0)), GetStockObject(DEFAULT_GUI_FONT));

  MoveToDisplayOf(main, 144);
  EXPECT_EQ(ui.Dpi(), 144);
  UiEvent event;
  for (int pass = 0; pass < 100 && event.kind != EventKind::DpiChanged; ++pass) event = ui.WaitEvent(3);
  EXPECT_EQ(event.kind, EventKind::DpiChanged);
  Settle();
  RECT client{};
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 225);
  // Each edge scaled on its own, halves away from zero: the top 21 at 31.5, the bottom 44 at 66;
  // the height alone would give 34.5.
  const RECT placedButton = Placed(buttonWindow);
  EXPECT_EQ(placedButton.left, 15);
  EXPECT_EQ(placedButton.top, 32);
  EXPECT_EQ(placedButton.right, 165);
  EXPECT_EQ(placedButton.bottom, 66);
  // So do the columns' edges: 101 at 151.5, 176 at 264.
  EXPECT_EQ(SendMessageW(listWindow, LVM_GETCOLUMNWIDTH, 0, 0), 152);
  EXPECT_EQ(SendMessageW(listWindow, LVM_GETCOLUMNWIDTH, 1, 0), 112);
  EXPECT_EQ(FontHeight(buttonWindow), MulDiv(stockHeight, 144, 96));
  EXPECT_EQ(IconWidth(main, ICON_BIG), GetSystemMetricsForDpi(SM_CXICON, 144));
  EXPECT_EQ(IconWidth(main, ICON_SMALL), GetSystemMetricsForDpi(SM_CXSMICON, 144));

  // The picture control takes its place at the new DPI and shows its picture at the picture's
  // own size until the program hands it one made for the DPI: never stretched.
  const RECT placedPicture = Placed(pictureWindow);
  EXPECT_EQ(placedPicture.right - placedPicture.left, 60);
  EXPECT_EQ(placedPicture.bottom - placedPicture.top, 45);
  RedrawWindow(pictureWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  HDC dc = GetDC(pictureWindow);
  EXPECT_EQ(GetPixel(dc, 39, 29), RGB(250, 10, 10));
  EXPECT_NE(GetPixel(dc, 41, 31), RGB(250, 10, 10));
  ReleaseDC(pictureWindow, dc);

  // A worker's move is in 96-DPI pixels, and so is what the program reads back.
  std::thread([&] { ui.MoveControl(kButton, 15, 25); }).join();
  Settle();
  EXPECT_EQ(Placed(buttonWindow).left, 23);
  EXPECT_EQ(Placed(buttonWindow).top, 38);
  EXPECT_EQ(ui.ControlTop(kButton), 25);

  // Back at the system's DPI all is as it was made: the stock font, the class's icons.
  MoveToDisplayOf(main, system);
  Settle();
  EXPECT_EQ(ui.Dpi(), system);
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 150);
  EXPECT_EQ(Placed(buttonWindow).left, 15);
  EXPECT_EQ(Placed(buttonWindow).bottom, 48);
  EXPECT_EQ(SendMessageW(listWindow, LVM_GETCOLUMNWIDTH, 0, 0), 101);
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageW(buttonWindow, WM_GETFONT, 0, 0)), GetStockObject(DEFAULT_GUI_FONT));
  EXPECT_EQ(SendMessageW(main, WM_GETICON, ICON_BIG, 0), 0);
  DestroyWindow(main);
  Settle();
}

}  // namespace
}  // namespace tv
