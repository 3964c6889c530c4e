#include "platform/win32/pointer_tracker_win32.h"

#include "shared/dpi_scale.h"

namespace tv {

// The pointer and the button change only with mouse input, which comes as messages to the window
// under the pointer (the logo lets them through to the main window); leaving the main window
// brings WM_MOUSELEAVE, and a window that comes to lie under a resting pointer gets a mouse move.
// Until such a message (or a move of the window) the last reading holds, and a pass makes no call
// for it: a program that sits all day under a resting pointer reads it not once.
void PointerTracker::Note(const MSG& message, HWND mainWindow) {
  const UINT m = message.message;
  const bool mouse = (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCXBUTTONDBLCLK) ||
                     m == WM_MOUSELEAVE || m == WM_NCMOUSELEAVE;
  if (!mouse && m != WM_WINDOWPOSCHANGED && m != WM_MOVE && m != WM_CAPTURECHANGED) return;
  stale_ = true;
  if (m == WM_MOUSEMOVE && message.hwnd == mainWindow) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, mainWindow, 0};
    TrackMouseEvent(&track);
  }
}

PointerState PointerTracker::Read(HWND mainWindow, int dpi) {
  if (!stale_) return pointer_;
  stale_ = false;
  PointerState state;
  POINT point;
  RECT client;
  if (mainWindow && GetCursorPos(&point) && ScreenToClient(mainWindow, &point) && GetClientRect(mainWindow, &client) &&
      point.x >= 0 && point.y >= 0 && point.x < client.right && point.y < client.bottom) {
    state.x = UnscaleForDpi(point.x, dpi);
    state.y = UnscaleForDpi(point.y, dpi);
  }
  // The button matters only over the window; asking for it is a call the quiet passes save.
  if (state.x >= 0) {
    const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    state.leftButtonDown = (GetAsyncKeyState(button) & 0x8000) != 0;
  }
  pointer_ = state;
  return state;
}

}  // namespace tv
