#pragma once
// Binding a window to the object it works for, so that a window procedure can be a member
// function. The object is CreateWindowEx's last argument; it is bound on WM_NCCREATE (only
// WM_GETMINMAXINFO of a top-level window may come earlier) and found again for every later message.
#include <windows.h>

namespace tv {

// A window procedure that hands every message to `Handle` of the bound object, and those that
// come before the binding (or to a window created without an object) to the system.
template <class Bound, LRESULT (Bound::*Handle)(HWND, UINT, WPARAM, LPARAM)>
LRESULT CALLBACK BoundWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* bound = reinterpret_cast<Bound*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!bound) return DefWindowProcW(window, message, wParam, lParam);
  return (bound->*Handle)(window, message, wParam, lParam);
}

}  // namespace tv
