#pragma once
// The picture control: shows an image at its own size, blended over its window's backdrop. A
// worker hands a new picture over under a small lock and asks for a paint, which never waits for
// the main thread.
#include <windows.h>

#include <memory>
#include <mutex>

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

  // Any thread: the picture (or none) that the next paint shows. The caller invalidates the window.
  void HandOver(std::shared_ptr<const Image> picture);

  // The picture window's procedure.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Paint(HWND window);

  const Backdrops* backdrops_;
  std::mutex lock_;  // guards picture_, which workers swap
  std::shared_ptr<const Image> picture_;
};

// A picture control has the size of its picture (of the planned rectangle while it has none).
[[nodiscard]] std::unique_ptr<ControlRecord> CreatePictureControl(const ControlCreation& creation,
                                                                  const ControlPlan& plan);

}  // namespace tv
