#pragma once
// The windows' backgrounds: an image tiled from the client area's top-left corner, which also
// shows behind check boxes and pictures. Main thread only.
#include <windows.h>

#include <memory>
#include <unordered_map>

#include "platform/image.h"
#include "platform/win32/gdi_handles_win32.h"

namespace tv {

struct Backdrop {
  std::shared_ptr<const Image> image;
  UniqueBitmap bitmap;
  UniqueBrush brush;
};

class Backdrops {
 public:
  // `window`'s background becomes `image`; false (and the old one stays) when it cannot.
  bool Set(HWND window, std::shared_ptr<const Image> image);
  // Before `window` is destroyed: its backdrop goes with it.
  void Forget(HWND window) { backdrops_.erase(window); }
  // The window's backdrop, or null while it has none.
  [[nodiscard]] const Backdrop* For(HWND window) const;
  // For WM_ERASEBKGND: fills the client area; false while the window has no backdrop.
  bool Erase(HWND window, HDC dc) const;
  // For WM_CTLCOLOR*: the brush that paints `control`'s background as the part of `parent`'s
  // backdrop under it, or null while the parent has none.
  [[nodiscard]] HBRUSH BrushBehind(HWND parent, HWND control, HDC dc) const;

 private:
  std::unordered_map<HWND, std::unique_ptr<Backdrop>> backdrops_;
};

}  // namespace tv
