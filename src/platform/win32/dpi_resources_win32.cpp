/*
 * Makes the controls' font and the window icons for a given DPI. ControlFont keeps two owned
 * fonts, the current one and the one before it, so a font being replaced stays alive for one more
 * Change.
 */
#include "platform/win32/dpi_resources_win32.h"

#include "platform/win32/dpi_win32.h"

namespace tv {

LOGFONTW ControlFontDescription(int dpi) {
  LOGFONTW description{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
  // Scaled from the system's DPI to `dpi`: a height of -12 at a system DPI of 96 becomes
  // MulDiv(-12, 144, 96) = -18 at 144.
  description.lfHeight = MulDiv(description.lfHeight, dpi, SystemDpi());
  description.lfWidth = MulDiv(description.lfWidth, dpi, SystemDpi());
  return description;
}

void ControlFont::Change(int dpi) {
  UniqueFont font;
  // At the system's DPI `font` stays null, so Current falls back to the stock font, which is not
  // owned and never deleted.
  if (dpi != SystemDpi()) {
    const LOGFONTW description = ControlFontDescription(dpi);
    font.reset(CreateFontIndirectW(&description));
    // Without a font of the right height the stock one is still better than none.
  }
  // The font held in before_ until now is deleted here.
  before_ = std::move(made_);
  made_ = std::move(font);
}

WindowIcons LoadWindowIcons(HINSTANCE instance, int group, int dpi) {
  const auto load = [&](int width, int height) {
    return UniqueIcon(static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(group), IMAGE_ICON, width, height, 0)));
  };
  return {load(SystemMetricForDpi(SM_CXICON, dpi), SystemMetricForDpi(SM_CYICON, dpi)),
          load(SystemMetricForDpi(SM_CXSMICON, dpi), SystemMetricForDpi(SM_CYSMICON, dpi))};
}

}  // namespace tv
