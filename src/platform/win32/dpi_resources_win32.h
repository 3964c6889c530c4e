#pragma once
// What the program's windows draw with that depends on the display's DPI: the controls' font and
// the window icons. Main thread only.
#include <windows.h>

#include "platform/win32/gdi_handles_win32.h"

namespace tv {

// The controls' font at `dpi`: the stock GUI font's description with its height scaled from the
// system's DPI, for which the system made it, to `dpi`.
[[nodiscard]] LOGFONTW ControlFontDescription(int dpi);

class ControlFont {
 public:
  // The font the controls use now; the stock font until Change.
  [[nodiscard]] HFONT Current() const { return made_ ? made_.get() : Stock(); }
  // The font for `dpi` becomes the current one: at the system's DPI the stock font itself, at any
  // other one made for it. The one before stays valid until the next change, for the controls that
  // still use it while they are switched.
  void Change(int dpi);

 private:
  [[nodiscard]] static HFONT Stock() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

  UniqueFont made_;
  UniqueFont before_;
};

// The program's icon (icon group `group`) at the system's sizes for `dpi`: the big one of the title
// bar's Alt+Tab and the small one of the title bar.
struct WindowIcons {
  UniqueIcon big;
  UniqueIcon small;
};
[[nodiscard]] WindowIcons LoadWindowIcons(HINSTANCE instance, int group, int dpi);

}  // namespace tv
