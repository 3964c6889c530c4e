#pragma once
// The display's DPI and the system's sizes for it. Windows 10 has a function for each that takes
// the DPI; Windows 7 and 8 lack them (the program must start there too), so they are looked up at
// run time, and without them the one DPI of the whole system holds.
#include <windows.h>

namespace tv {

// The system's DPI, for which the stock font and the plain metrics are made (96 at 100 %).
[[nodiscard]] int SystemDpi();

// The DPI of the display that shows `window`; the system's where the system cannot tell.
[[nodiscard]] int WindowDpi(HWND window);

// The outer size of a window of `style` whose client area is `clientWidth` x `clientHeight`
// device pixels, with its frame and title bar as drawn at `dpi`.
[[nodiscard]] SIZE OuterSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi);

// A system metric (SM_CXICON, ...) at `dpi`.
[[nodiscard]] int SystemMetricForDpi(int index, int dpi);

}  // namespace tv
