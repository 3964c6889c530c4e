// The program's windows at the display's DPI: the main window, the address pane and the owned
// windows, sized from the program's 96-DPI figures, and all of them laid out again when the main
// window moves to a display of another DPI.
#include <algorithm>

#include "platform/win32/choice_list_win32.h"
#include "platform/win32/control_creators_win32.h"
#include "platform/win32/dpi_win32.h"
#include "platform/win32/keyboard_win32.h"
#include "platform/win32/latin1.h"
#include "platform/win32/picture_control_win32.h"
#include "platform/win32/ui_win32.h"
#include "shared/dpi_scale.h"

namespace tv {

namespace {

constexpr DWORD kTopLevelStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kTopLevelExStyle = WS_EX_CONTROLPARENT;

// Beside the main window, right of it or else left of it, where the work area has room; centred
// in the work area otherwise. Level with the main window's top as far as the work area allows.
POINT PlaceBeside(HWND mainWindow, int width, int height) {
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT main{};
  GetWindowRect(mainWindow, &main);
  POINT place{work.left + (work.right - work.left - width) / 2, main.top};
  if (main.right + width <= work.right) {
    place.x = main.right;
  } else if (main.left - width >= work.left) {
    place.x = main.left - width;
  }
  place.y = std::max<LONG>(work.top, std::min<LONG>(place.y, work.bottom - height));
  return place;
}

// The main window's outer size is limited to the screen's.
SIZE LimitedToScreen(SIZE outer) {
  return {std::min<LONG>(outer.cx, GetSystemMetrics(SM_CXSCREEN)),
          std::min<LONG>(outer.cy, GetSystemMetrics(SM_CYSCREEN))};
}

// After a window was given the outer size reckoned for a client area of `client` device pixels:
// the size corrected by what the client area is short or over, since the frame the system draws
// need not be the one the DPI's metrics give (Wine draws every frame at the system's DPI).
void CorrectClientArea(HWND window, SIZE client, bool limitedToScreen) {
  RECT outer{}, shown{};
  if (!GetWindowRect(window, &outer) || !GetClientRect(window, &shown)) return;
  if (shown.right == client.cx && shown.bottom == client.cy) return;
  SIZE corrected{outer.right - outer.left + client.cx - shown.right,
                 outer.bottom - outer.top + client.cy - shown.bottom};
  if (limitedToScreen) corrected = LimitedToScreen(corrected);
  SetWindowPos(window, nullptr, 0, 0, corrected.cx, corrected.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A top-level window's icons from now on; none for the class's.
void ShowIcons(HWND window, const WindowIcons& icons) {
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icons.big.get()));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icons.small.get()));
}

// The client area's size in device pixels for `client` in 96-DPI pixels.
SIZE ScaledClient(SIZE client, int dpi) { return {ScaleForDpi(client.cx, dpi), ScaleForDpi(client.cy, dpi)}; }

}  // namespace

SIZE Win32Ui::OuterSize(SIZE client, int dpi) const {
  const SIZE scaled = ScaledClient(client, dpi);
  return OuterSizeForClient(scaled.cx, scaled.cy, kTopLevelStyle, kTopLevelExStyle, dpi);
}

bool Win32Ui::OpenMainWindow(std::string_view title, int clientWidth, int clientHeight) {
  const SIZE client{clientWidth, clientHeight};
  // Made for the system's DPI; the display it lands on may have another (Windows 8.1 and later).
  int dpi = SystemDpi();
  SIZE outer = LimitedToScreen(OuterSize(client, dpi));
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  mainWindow_ = CreateWindowExW(kTopLevelExStyle, kWindowClass, WideFromLatin1(title).c_str(), kTopLevelStyle,
                                (screenWidth - outer.cx) / 2, (screenHeight - outer.cy) / 2, outer.cx, outer.cy,
                                nullptr, nullptr, instance_, this);
  if (!mainWindow_) return false;
  StartFocusCues(mainWindow_);
  clientSizes_[mainWindow_] = client;
  if (const int shownAt = WindowDpi(mainWindow_); shownAt != dpi) {
    dpi = shownAt;
    outer = LimitedToScreen(OuterSize(client, dpi));
    SetWindowPos(mainWindow_, nullptr, (screenWidth - outer.cx) / 2, (screenHeight - outer.cy) / 2, outer.cx, outer.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    CorrectClientArea(mainWindow_, ScaledClient(client, dpi), true);
  }
  controls_.SetDpi(dpi);
  ShowFontAndIcons(dpi);
  return true;
}

bool Win32Ui::OpenPane(int window, Rect rect, std::string_view text, std::string_view accessibleName) {
  if (window != kAddressListPane || !mainWindow_) return false;
  paneAccessible_->name = WideFromLatin1(accessibleName);
  const Rect shown = ScaleRect(rect, controls_.Dpi());
  pane_ = CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass, WideFromLatin1(text).c_str(),
                          WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, shown.x, shown.y, shown.width,
                          shown.height, mainWindow_, nullptr, instance_, this);
  paneRect_ = rect;
  return pane_ != nullptr;
}

HWND Win32Ui::WindowFor(int window) const {
  if (window == kMainWindow) return mainWindow_;
  if (window == kAddressListPane) return pane_;
  const auto owned = owned_.find(window);
  return owned == owned_.end() ? nullptr : owned->second;
}

int Win32Ui::OwnedNumber(HWND window) const {
  for (const auto& [number, owned] : owned_) {
    if (owned == window) return number;
  }
  return -1;
}

bool Win32Ui::OpenOwnedWindow(int window, std::string_view title, int clientWidth, int clientHeight) {
  if (!mainWindow_ || WindowFor(window)) return false;
  // At the main window's DPI, as everything of the program.
  const SIZE client{clientWidth, clientHeight};
  const SIZE outer = OuterSize(client, controls_.Dpi());
  const POINT place = PlaceBeside(mainWindow_, outer.cx, outer.cy);
  // A top-level window whose parent is given is owned by it: above it, and gone with it.
  HWND handle = CreateWindowExW(kTopLevelExStyle, kWindowClass, WideFromLatin1(title).c_str(), kTopLevelStyle, place.x,
                                place.y, outer.cx, outer.cy, mainWindow_, nullptr, instance_, this);
  if (!handle) return false;
  StartFocusCues(handle);
  CorrectClientArea(handle, ScaledClient(client, controls_.Dpi()), false);
  owned_[window] = handle;
  clientSizes_[handle] = client;
  if (icons_.big || icons_.small) ShowIcons(handle, icons_);
  return true;
}

void Win32Ui::BringWindowToFront(int window) {
  const auto owned = owned_.find(window);
  if (owned == owned_.end()) return;
  ShowWindow(owned->second, SW_SHOWNORMAL);
  SetForegroundWindow(owned->second);
}

void Win32Ui::CloseOwnedWindow(int window) {
  const auto owned = owned_.find(window);
  if (owned == owned_.end()) return;
  const HWND handle = owned->second;
  owned_.erase(owned);
  clientSizes_.erase(handle);
  // Out of the table first, so that nobody finds them; the records go last, after their windows
  // (a picture's window uses its record until its final message).
  const std::vector<std::unique_ptr<ControlRecord>> records = controls_.TakeAllIn(handle);
  backdrops_.Forget(handle);
  focusMemory_.Forget(handle);
  DestroyWindow(handle);
}

void Win32Ui::SetWindowBackdrop(int window, std::shared_ptr<const Image> image) {
  HWND target = WindowFor(window);
  if (target && backdrops_.Set(target, std::move(image))) InvalidateRect(target, nullptr, TRUE);
}

void Win32Ui::ShowMainWindow() {
  ShowWindow(mainWindow_, SW_SHOWNORMAL);
  UpdateWindow(mainWindow_);
}

bool Win32Ui::MainWindowIsForeground() { return mainWindow_ && GetForegroundWindow() == mainWindow_; }

void Win32Ui::BringMainWindowToForeground() { SetForegroundWindow(mainWindow_); }

int Win32Ui::Dpi() { return mainWindow_ ? controls_.Dpi() : SystemDpi(); }

void Win32Ui::ShowFontAndIcons(int before) {
  const int dpi = controls_.Dpi();
  font_.Change(dpi);
  const HFONT font = font_.Current();
  for (const ControlTable::Copy& control : controls_.CopyAll()) {
    for (HWND window : {control.windows.window, control.windows.partner}) {
      if (window) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    switch (control.kind) {
      case ControlKind::ColumnList:
        SetColumnWidths(control.windows.window, control.columns, dpi);
        break;
      case ControlKind::ChoiceList:
        SetChoiceListColumns(control.windows.window, control.columns, dpi);
        break;
      case ControlKind::AddressField:
        CarryAddressFieldParts(control.windows.window, before, dpi, font);
        break;
      case ControlKind::Picture:
        controls_.With(control.number, [dpi](ControlRecord& record) {
          if (auto* picture = dynamic_cast<PictureControl*>(&record)) picture->ShowFocusAt(dpi);
        });
        break;
      default:
        break;
    }
  }
  // At the system's DPI the class's icons have the system's sizes already.
  WindowIcons icons = dpi == SystemDpi() ? WindowIcons{} : LoadWindowIcons(instance_, kIconGroup, dpi);
  if (icons.big || icons_.big || icons.small || icons_.small) {
    ShowIcons(mainWindow_, icons);
    for (const auto& [number, owned] : owned_) ShowIcons(owned, icons);
  }
  // The icons before go only now, when no window shows them any more.
  icons_ = std::move(icons);
}

void Win32Ui::ChangeDpi(int dpi, const RECT& suggested) {
  const int before = controls_.Dpi();
  controls_.SetDpi(dpi);
  // The system asked for the size first (WM_GETDPISCALEDSIZE), so the suggested rectangle has it
  // where the system asks; the size is the program's own either way.
  const SIZE client = clientSizes_[mainWindow_];
  const SIZE outer = LimitedToScreen(OuterSize(client, dpi));
  SetWindowPos(mainWindow_, nullptr, suggested.left, suggested.top, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  CorrectClientArea(mainWindow_, ScaledClient(client, dpi), true);
  if (pane_) {
    const Rect shown = ScaleRect(paneRect_, dpi);
    SetWindowPos(pane_, nullptr, shown.x, shown.y, shown.width, shown.height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The owned windows go with the main window, beside it as when they were opened.
  for (const auto& [number, owned] : owned_) {
    const SIZE size = OuterSize(clientSizes_[owned], dpi);
    const POINT place = PlaceBeside(mainWindow_, size.cx, size.cy);
    SetWindowPos(owned, nullptr, place.x, place.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    CorrectClientArea(owned, ScaledClient(clientSizes_[owned], dpi), false);
  }
  controls_.LayOutAgain();
  ShowFontAndIcons(before);
  const UINT redraw = RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN;
  RedrawWindow(mainWindow_, nullptr, nullptr, redraw);
  for (const auto& [number, owned] : owned_) RedrawWindow(owned, nullptr, nullptr, redraw);
  pointer_.Forget();
  PostMessageW(mainWindow_, kLayOutAgainMessage, 0, 0);
  wait_.Raise({EventKind::DpiChanged});
}

}  // namespace tv
