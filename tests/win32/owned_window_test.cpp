// The Win32 windowing adapter's owned windows, choice lists, system-menu entries and address
// fields set by the program, under Wine: what the connect window is built of.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/ui_win32.h"
#include "shared/main_window_layout.h"

namespace tv {
namespace {

constexpr int kOwned = 2;
constexpr int kList = 40;
constexpr int kField = 14;
constexpr int kMenuEntry = 0x0100;

// Passes of the event wait until one hands out an event of `kind`, for at most `timeout`.
UiEvent WaitFor(Win32Ui& ui, EventKind kind, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    const UiEvent event = ui.WaitEvent(3);
    if (event.kind == kind) return event;
  }
  return {};
}

TEST(Win32OwnedWindow, ListsFieldsMenuEntryClosingAndNumbersFreedAgain) {
  Win32Ui ui;
  ui.Initialise();
  ASSERT_TRUE(ui.OpenMainWindow("Owner", kMainClientWidth, kMainClientHeight));
  const HWND main = FindWindowW(nullptr, L"Owner");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(ui.OpenOwnedWindow(kOwned, "Owned", 300, 200));
  EXPECT_FALSE(ui.OpenOwnedWindow(kOwned, "Owned", 300, 200)) << "it is open already";
  ui.BringWindowToFront(kOwned);
  const HWND owned = FindWindowW(nullptr, L"Owned");
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), main);
  EXPECT_TRUE(IsWindowVisible(owned));
  RECT client{};
  GetClientRect(owned, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200);

  // A choice list: the program's choice raises nothing, the user's (its notification) does.
  ControlPlan list;
  list.kind = ControlKind::ChoiceList;
  list.number = kList;
  list.rect = {10, 10, 200, 60};
  list.columns = {{"", 50}};
  ASSERT_EQ(ui.CreateControl(kOwned, list), kList);
  const HWND listWindow = GetDlgItem(owned, kList);
  ui.SetListItems(kList, {"eins\t1", "zwei\t2", "drei\t3"});
  EXPECT_EQ(SendMessageW(listWindow, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(ui.ListSelection(kList), -1);
  ui.SelectListItem(kList, 2);
  EXPECT_EQ(ui.ListSelection(kList), 2);
  EXPECT_EQ(WaitFor(ui, EventKind::Control, std::chrono::milliseconds(300)).kind, EventKind::None);
  SendMessageW(listWindow, LB_SETCURSEL, 1, 0);
  PostMessageW(owned, WM_COMMAND, MAKEWPARAM(kList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(listWindow));
  const UiEvent chosen = WaitFor(ui, EventKind::Control);
  EXPECT_EQ(chosen.control, kList);
  EXPECT_EQ(ui.ListSelection(kList), 1);

  // An address field filled by the program: the field shows it, and a worker reads it at once.
  ControlPlan field;
  field.kind = ControlKind::AddressField;
  field.number = kField;
  field.rect = {10, 80, 130, 22};
  ASSERT_EQ(ui.CreateControl(kMainWindow, field), kField);
  ui.SetAddressValue(kField, 0x1F01A8C0);  // 192.168.1.31
  DWORD shown = 0;
  SendMessageW(GetDlgItem(main, kField), IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&shown));
  EXPECT_EQ(shown, static_cast<DWORD>(MAKEIPADDRESS(192, 168, 1, 31)));
  std::uint32_t read = 0;
  std::thread([&] { read = ui.AddressValue(kField); }).join();
  EXPECT_EQ(read, 0x1F01A8C0u);

  // The system-menu entry, and the owned window's close box and Esc.
  ui.AddSystemMenuEntry(kMenuEntry, "Eintrag...");
  const HMENU menu = GetSystemMenu(main, FALSE);
  EXPECT_EQ(GetMenuItemID(menu, GetMenuItemCount(menu) - 1), static_cast<UINT>(kMenuEntry));
  PostMessageW(main, WM_SYSCOMMAND, kMenuEntry, 0);
  EXPECT_EQ(WaitFor(ui, EventKind::MenuEntry).control, kMenuEntry);
  PostMessageW(owned, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitFor(ui, EventKind::OwnedCloseRequest).window, kOwned);
  EXPECT_TRUE(IsWindow(owned)) << "the program closes it, not the close box";
  PostMessageW(owned, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(WaitFor(ui, EventKind::OwnedCloseRequest).window, kOwned);

  // Closing takes its controls along; their numbers are free again.
  ui.CloseOwnedWindow(kOwned);
  EXPECT_FALSE(IsWindow(owned));
  EXPECT_FALSE(IsWindow(listWindow));
  EXPECT_EQ(ui.ListSelection(kList), -1);
  ASSERT_TRUE(ui.OpenOwnedWindow(kOwned, "Owned", 300, 200));
  EXPECT_EQ(ui.CreateControl(kOwned, list), kList);
  ui.CloseOwnedWindow(kOwned);
}

}  // namespace
}  // namespace tv
