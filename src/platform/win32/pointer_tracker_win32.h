#pragma once
// The pointer over the main window, read again only when mouse input may have changed it.
// Main thread only.
#include <windows.h>

#include "platform/ui.h"

namespace tv {

class PointerTracker {
 public:
  // Every message the event wait takes from the queue passes here.
  void Note(const MSG& message, HWND mainWindow);
  // The pointer in 96-DPI pixels of the client area of the main window, which is shown at `dpi`.
  [[nodiscard]] PointerState Read(HWND mainWindow, int dpi);
  // The window was laid out anew: the next Read asks again.
  void Forget() { stale_ = true; }

 private:
  PointerState pointer_;  // as last read
  bool stale_ = true;     // mouse input or a move of the window may have changed it since
};

}  // namespace tv
