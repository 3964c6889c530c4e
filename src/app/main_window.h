#pragma once
// The steps that build the main window: its pictures and its controls (where they stand is in
// shared/main_window_layout.h). The pictures are made for a display's DPI; the controls' places
// stay in 96-DPI pixels, which the windowing port scales.
#include <functional>
#include <map>
#include <span>

#include "platform/ui.h"
#include "shared/dpi_scale.h"
#include "shared/image_table.h"
#include "shared/main_window_layout.h"

namespace tv {

// The PNG data that start-up decodes; the embedded pictures unless a test hands in others.
struct StartUpPictures {
  std::span<const unsigned char> mainBackdrop;
  std::span<const unsigned char> logoSheet;
  std::span<const unsigned char> addIcon;
  std::span<const unsigned char> removeIcon;
  std::span<const unsigned char> infoIcon;
};
// As drawn for 100 %.
[[nodiscard]] StartUpPictures EmbeddedStartUpPictures();
// As drawn for the larger scales, by the DPI each is drawn for.
[[nodiscard]] std::map<int, StartUpPictures> EmbeddedLargerStartUpPictures();

// The sizes, at `dpi`, of the pictures that are made for it.
[[nodiscard]] Rect MainBackdropRect(int dpi);
[[nodiscard]] int IconSize(int dpi);

// Images 0 and 5, the second only if the first could be decoded; the backdrop fills the main
// window's client area at `dpi`, the sheet stays as drawn. `pictures` are the artwork for `dpi`.
[[nodiscard]] bool LoadPictures(ImageTable& images, const StartUpPictures& pictures, int dpi);
// Images 11, 12 and 13, each only if the one before could be decoded; resized to 16x16 at `dpi`
// when all three are there, left as they are otherwise.
[[nodiscard]] bool LoadIcons(ImageTable& images, const StartUpPictures& pictures, int dpi);
// Images 6, 7 and 8, cut from the logo sheet and resized to the logo's place at `dpi`. Skipped
// without the sheet.
void BuildLogoPictures(ImageTable& images, int dpi);
// The controls of the main window and the address pane, in their tab order. `scrollBarReady`
// runs right after the pane's scroll bar has been created and hidden (only if the pane opened).
// Whether the pane opened.
bool CreateMainWindowControls(Ui& ui, const ImageTable& images, const std::function<void()>& scrollBarReady = {});

}  // namespace tv
