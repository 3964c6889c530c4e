#pragma once
// The picture control: shows an image at its own size, blended over its window's backdrop. A
// worker hands a new picture over under a small lock and asks for a paint, which never waits for
// the main thread.
#include <windows.h>

#include <memory>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ui.h"
#include "platform/win32/control_creators_win32.h"
#include "platform/win32/control_table_win32.h"

namespace tv {

class Backdrops;

// Once, before the first picture control.
void RegisterPictureClass(HINSTANCE instance);

class PictureControl final : public ControlRecord {
 public:
  PictureControl(HWND parent, Rect rect, const Backdrops* backdrops, std::shared_ptr<const Image> picture);

  // Any thread: the picture (or none) that the next paint shows. Returns the part of the control
  // that now shows something else, for the caller to invalidate: nothing when the new picture has
  // the same pixels, the whole control when there was or is no picture or the size changed.
  [[nodiscard]] std::optional<RECT> HandOver(std::shared_ptr<const Image> picture);

  // Any thread: shows `area` of the current picture at once, straight into the window, when the
  // picture is opaque and fills the control (the status view's frames); a paint message would cost
  // the main thread a wake and several round trips through the Wine server, a direct copy almost
  // nothing. False when the picture must be painted over the backdrop: the caller invalidates.
  bool ShowNow(const RECT& area);

  // Main thread: the picture shows the text of `box`, and outlines `area` of itself (in 96-DPI
  // pixels) while the box has the keyboard focus and focus cues are shown, as a control outlines
  // its own text.
  void ShowFocusOf(HWND box, Rect area) {
    box_ = box;
    focusArea96_ = area;
  }
  // Main thread, with the record's rectangle current (under the table's lock, or before the table
  // has the record): the outline where the control shows it at `dpi`, each edge scaled in the
  // window as the control's own are.
  void ShowFocusAt(int dpi);

  // The picture window's procedure.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Paint(HWND window);
  // With the paint's DC: the outline of the box's focus, when it is to be shown.
  void PaintFocusOutline(HDC dc) const;
  // With lock_ held: copies `area` (clipped to the control) of `image` to `dc` if the picture is
  // opaque there and fills the control; false otherwise.
  bool CopyOpaque(HDC dc, const Image* image, RECT area, int width, int height);

  const Backdrops* backdrops_;
  HWND box_ = nullptr;  // main thread only, as the focus areas
  Rect focusArea96_;
  RECT focusArea_{};  // at the DPI the control is shown at
  // Guards picture_, which workers swap, and bits_; held across a copy to the screen, so that a
  // paint of the main thread and a worker's direct copy never show an older picture after a newer.
  std::mutex lock_;
  std::shared_ptr<const Image> picture_;
  std::vector<std::uint32_t> bits_;  // the pixels of a copy to the screen
};

// A picture control has the size of its picture (of the planned rectangle while it has none), and
// shows each picture it is given at the picture's own size, never stretched; laid out for another
// DPI, it takes its rectangle's size at that DPI, for the pictures made for it.
[[nodiscard]] std::unique_ptr<ControlRecord> CreatePictureControl(const ControlCreation& creation,
                                                                  const ControlPlan& plan);

}  // namespace tv
