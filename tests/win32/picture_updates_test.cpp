// The picture control under Win32: a picture handed over from a worker shows only what changed. An
// opaque picture that fills the control is copied into the window at once, with no paint left for
// the main thread; one that lets the backdrop through leaves a paint of just the changed part. An
// image button shows the new picture it is given.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/win32/ui_win32.h"

namespace tv {
namespace {

constexpr int kPicture = 6;
constexpr int kWidth = 40, kHeight = 30;

// Every message the window has, so that nothing is left to paint.
void Settle() {
  MSG message;
  for (int pass = 0; pass < 50; ++pass) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(2);
  }
}

HWND PictureWindow(const char* title) {
  HWND main = FindWindowW(L"TastovolantWindow", std::wstring(title, title + std::strlen(title)).c_str());
  return main ? FindWindowExW(main, nullptr, L"TastovolantPicture", nullptr) : nullptr;
}

// Hands `picture` over from another thread, as the status animator does.
void HandOverFromWorker(Win32Ui& ui, const Image& picture) {
  std::thread([&] { ui.SetPicture(kPicture, std::make_shared<const Image>(picture)); }).join();
}

TEST(Win32Pictures, OnlyTheChangedPartIsShownAgain) {
  struct Case {
    const char* title;
    std::uint8_t alpha;  // of the whole picture
    bool copiedAtOnce;   // shown without a paint message
  };
  for (const Case c : {Case{"Opaque", 255, true}, Case{"Translucent", 128, false}}) {
    Win32Ui ui;
    ui.Initialise();
    ASSERT_TRUE(ui.OpenMainWindow(c.title, 200, 150));
    ControlPlan plan;
    plan.kind = ControlKind::Picture;
    plan.number = kPicture;
    plan.rect = {10, 10, kWidth, kHeight};
    Image first(kWidth, kHeight, {20, 40, 60, c.alpha});
    plan.picture = std::make_shared<const Image>(first);
    ASSERT_EQ(ui.CreateControl(kMainWindow, plan), kPicture);
    ui.ShowMainWindow();
    Settle();
    HWND window = PictureWindow(c.title);
    ASSERT_NE(window, nullptr) << c.title;

    // The same pixels again: nothing to show.
    HandOverFromWorker(ui, first);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << c.title;

    Image second = first;
    for (int y = 12; y < 15; ++y) {
      for (int x = 5; x < 9; ++x) second.At(x, y) = {250, 10, 10, c.alpha};
    }
    HandOverFromWorker(ui, second);
    RECT pending{};
    const bool paintPending = GetUpdateRect(window, &pending, FALSE);
    if (c.copiedAtOnce) {
      EXPECT_FALSE(paintPending) << c.title;
      // Already in the window, before the main thread has looked at a message.
      HDC dc = GetDC(window);
      EXPECT_EQ(GetPixel(dc, 6, 13), RGB(250, 10, 10)) << c.title;
      EXPECT_EQ(GetPixel(dc, 20, 20), RGB(20, 40, 60)) << c.title;
      ReleaseDC(window, dc);
    } else {
      ASSERT_TRUE(paintPending) << c.title;
      EXPECT_EQ(pending.left, 5) << c.title;
      EXPECT_EQ(pending.top, 12) << c.title;
      EXPECT_EQ(pending.right, 9) << c.title;
      EXPECT_EQ(pending.bottom, 15) << c.title;
    }
    Settle();
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE)) << c.title;
    DestroyWindow(GetParent(window));
    Settle();
  }
}

// The size of the icon an image button shows, (0, 0) for none.
SIZE ButtonIconSize(HWND button) {
  const auto icon = reinterpret_cast<HICON>(SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0));
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return {0, 0};
  BITMAP colour{};
  GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof colour, &colour);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return {colour.bmWidth, colour.bmHeight};
}

// An image button takes a new picture, as after a move to a display of another DPI.
TEST(Win32Pictures, AnImageButtonShowsTheNewPictureItIsGiven) {
  constexpr int kButton = 13;
  Win32Ui ui;
  ui.Initialise();
  ASSERT_TRUE(ui.OpenMainWindow("Buttons", 200, 150));
  ControlPlan plan;
  plan.kind = ControlKind::ImageButton;
  plan.number = kButton;
  plan.rect = {10, 10, 60, 40};
  plan.picture = std::make_shared<const Image>(16, 16, Rgba{0, 0, 255, 255});
  ASSERT_EQ(ui.CreateControl(kMainWindow, plan), kButton);
  ui.ShowMainWindow();
  Settle();
  HWND main = FindWindowW(L"TastovolantWindow", L"Buttons");
  HWND button = main ? FindWindowExW(main, nullptr, L"BUTTON", nullptr) : nullptr;
  ASSERT_NE(button, nullptr);
  const SIZE first = ButtonIconSize(button);
  EXPECT_EQ(first.cx, 16);
  EXPECT_EQ(first.cy, 16);

  ui.SetPicture(kButton, std::make_shared<const Image>(32, 32, Rgba{255, 0, 0, 255}));
  const SIZE second = ButtonIconSize(button);
  EXPECT_EQ(second.cx, 32);
  EXPECT_EQ(second.cy, 32);
  Settle();
  ui.SetPicture(kButton, nullptr);
  EXPECT_EQ(ButtonIconSize(button).cx, 0) << "no picture, no icon";
  Settle();
  DestroyWindow(main);
  Settle();
}

}  // namespace
}  // namespace tv
