/*
 * Keeps one tiled background per window. Set turns an image into a DIB section and a pattern brush
 * and stores them under the window handle; if the bitmap cannot be made, the old entry stays.
 * Erase fills a client area with that brush. BrushBehind lines the same brush up under a child
 * control.
 */
#include "platform/win32/backdrops_win32.h"

#include "platform/win32/bitmaps_win32.h"

namespace tv {

bool Backdrops::Set(HWND window, std::shared_ptr<const Image> image) {
  if (!window || !image || image->Empty()) return false;
  auto backdrop = std::make_unique<Backdrop>();
  backdrop->bitmap = DibFromImage(*image);
  if (!backdrop->bitmap) return false;
  backdrop->brush.reset(CreatePatternBrush(backdrop->bitmap.get()));
  backdrop->image = std::move(image);
  backdrops_[window] = std::move(backdrop);
  return true;
}

const Backdrop* Backdrops::For(HWND window) const {
  auto found = backdrops_.find(window);
  return found == backdrops_.end() ? nullptr : found->second.get();
}

bool Backdrops::Erase(HWND window, HDC dc) const {
  const Backdrop* backdrop = For(window);
  if (!backdrop || !backdrop->brush) return false;
  RECT area;
  GetClientRect(window, &area);
  FillRect(dc, &area, backdrop->brush.get());
  return true;
}

HBRUSH Backdrops::BrushBehind(HWND parent, HWND control, HDC dc) const {
  const Backdrop* backdrop = For(parent);
  if (!backdrop || !backdrop->brush) return nullptr;
  // The pattern starts at the parent's corner, so the box's background joins the window's.
  RECT placed;
  GetWindowRect(control, &placed);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&placed), 2);
  // The brush origin moves by the control's offset inside the parent: a box at (40, 12) sets it to
  // (-40, -12), so the box shows the tiles that lie under it.
  SetBrushOrgEx(dc, -placed.left, -placed.top, nullptr);
  SetBkMode(dc, TRANSPARENT);
  return backdrop->brush.get();
}

}  // namespace tv
