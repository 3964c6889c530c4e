#pragma once
// The steps that build the main window: its pictures and its controls (where they stand is in
// shared/main_window_layout.h).
#include <functional>
#include <span>

#include "platform/ui.h"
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
[[nodiscard]] StartUpPictures EmbeddedStartUpPictures();

// Images 0 and 5, the second only if the first could be decoded.
[[nodiscard]] bool LoadPictures(ImageTable& images, const StartUpPictures& pictures);
// Images 11, 12 and 13, each only if the one before could be decoded; resized to 16x16 when all
// three are there, left as they are otherwise.
[[nodiscard]] bool LoadIcons(ImageTable& images, const StartUpPictures& pictures);
// Images 6, 7 and 8, cut from the logo sheet and resized. Skipped without the sheet.
void BuildLogoPictures(ImageTable& images);
// The controls of the main window and the address pane, in their tab order. `scrollBarReady`
// runs right after the pane's scroll bar has been created and hidden (only if the pane opened).
void CreateMainWindowControls(Ui& ui, const ImageTable& images, const std::function<void()>& scrollBarReady = {});

}  // namespace tv
