#pragma once
// The label pictures: white text with a soft dark halo, drawn over the piece of the window
// background that lies under each label, so that labels join the background without a seam.
#include <string_view>

#include "platform/image.h"
#include "platform/text.h"
#include "shared/image_table.h"

namespace tv {

// Draws `text` with its top-left corner at (x, y) of `target` in the current font: nine copies
// in translucent black around (x, y), `spread` pixels apart (one at 96 DPI), then the text in
// opaque white.
void DrawOutlinedText(Image& target, TextRenderer& font, int x, int y, std::string_view text, int spread = 1);

// Images 10, 1, 2, 3 and 4 at `dpi`, each the size of its control there, from the backdrop
// (image 0, made for the same DPI) and the font, loaded for it; none without the backdrop.
void BuildLabelPictures(ImageTable& images, TextRenderer& font, int dpi);

// Image 9, the address pane's background at `dpi`: the part of the backdrop under the pane.
void BuildPaneBackdrop(ImageTable& images, int dpi);

}  // namespace tv
