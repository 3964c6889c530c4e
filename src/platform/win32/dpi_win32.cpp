/*
 * Looks up user32's per-DPI functions once, on first use, and answers DPI, frame-size and metric
 * questions with them when present. Each answer falls back to a DPI-unaware call when a function
 * is missing or fails: the system's DPI, then the screen's LOGPIXELSY, then 96.
 */
#include "platform/win32/dpi_win32.h"

namespace tv {

namespace {

using GetDpiForSystemCall = UINT(WINAPI*)();
using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiCall = int(WINAPI*)(int, UINT);

// The DPI functions of user32 where this Windows has them (Windows 10 1607 and later), else null.
struct DpiFunctions {
  // Each stays null when GetProcAddress finds no export of that name.
  GetDpiForSystemCall getDpiForSystem = nullptr;
  GetDpiForWindowCall getDpiForWindow = nullptr;
  AdjustWindowRectExForDpiCall adjustWindowRectExForDpi = nullptr;
  GetSystemMetricsForDpiCall getSystemMetricsForDpi = nullptr;
};

template <class Call>
Call Find(HMODULE user32, const char* name) {
  // A function pointer of one type to another: the system's own signature, as documented.
  return user32 ? reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

const DpiFunctions& Functions() {
  // A function-local static, so it is built once on the first call, even with several threads
  // calling at once.
  static const DpiFunctions functions = [] {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    DpiFunctions found;
    found.getDpiForSystem = Find<GetDpiForSystemCall>(user32, "GetDpiForSystem");
    found.getDpiForWindow = Find<GetDpiForWindowCall>(user32, "GetDpiForWindow");
    found.adjustWindowRectExForDpi = Find<AdjustWindowRectExForDpiCall>(user32, "AdjustWindowRectExForDpi");
    found.getSystemMetricsForDpi = Find<GetSystemMetricsForDpiCall>(user32, "GetSystemMetricsForDpi");
    return found;
  }();
  return functions;
}

}  // namespace

int SystemDpi() {
  if (Functions().getDpiForSystem) {
    // A zero DPI counts as no answer and falls through to the screen device context.
    if (const UINT dpi = Functions().getDpiForSystem(); dpi > 0) return static_cast<int>(dpi);
  }
  int dpi = 0;
  if (HDC screen = GetDC(nullptr)) {
    dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  // USER_DEFAULT_SCREEN_DPI is 96, the value when neither source gives a positive DPI.
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

int WindowDpi(HWND window) {
  if (window && Functions().getDpiForWindow) {
    // A null window, a missing function or a zero answer all give the system's DPI.
    if (const UINT dpi = Functions().getDpiForWindow(window); dpi > 0) return static_cast<int>(dpi);
  }
  return SystemDpi();
}

SIZE OuterSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi) {
  RECT outer{0, 0, clientWidth, clientHeight};
  if (!Functions().adjustWindowRectExForDpi ||
      !Functions().adjustWindowRectExForDpi(&outer, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
    // Reset because the failed call may have altered `outer`; the fallback sizes the frame for the
    // system's DPI, not `dpi`.
    outer = {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  }
  // The adjusted rectangle starts at negative coordinates, so right - left and bottom - top give
  // the full outer size.
  return {outer.right - outer.left, outer.bottom - outer.top};
}

int SystemMetricForDpi(int index, int dpi) {
  // Without the function the metric is the system's, for its own DPI whatever `dpi` is.
  if (Functions().getSystemMetricsForDpi) return Functions().getSystemMetricsForDpi(index, static_cast<UINT>(dpi));
  return GetSystemMetrics(index);
}

}  // namespace tv
