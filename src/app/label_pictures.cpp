/*
 * Builds the label pictures and the address pane's background for one DPI, each cut from the main
 * backdrop at its control's scaled rectangle. Label text is rasterised once into a coverage mask
 * and stamped over the cut-out, first as a translucent black halo, then as white ink. Both
 * builders do nothing while the backdrop image is missing, so it has to be made for the same DPI
 * beforehand.
 */
#include "app/label_pictures.h"

#include "app/texts.h"
#include "shared/dpi_scale.h"
#include "shared/main_window_layout.h"

namespace tv {

namespace {

// Lays `colour` over the target wherever the mask covers, scaled by the coverage.
void DrawMask(Image& target, const TextMask& mask, int x, int y, Rgba colour) {
  for (int row = 0; row < mask.height; ++row) {
    const int ty = y + row;
    // Mask rows and columns outside the target are skipped one by one, so a text placed partly off
    // the picture draws only the part inside.
    if (ty < 0 || ty >= target.Height()) continue;
    for (int col = 0; col < mask.width; ++col) {
      const int tx = x + col;
      if (tx < 0 || tx >= target.Width()) continue;
      const int coverage = mask.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(mask.width) +
                                         static_cast<std::size_t>(col)];
      if (coverage == 0) continue;
      Rgba ink = colour;
      // Coverage from 0 to 255 scales the colour's alpha with rounding: the halo's alpha of 80 at
      // coverage 128 gives (80*128+127)/255 = 40.
      ink.a = static_cast<std::uint8_t>((colour.a * coverage + 127) / 255);
      target.At(tx, ty) = BlendOver(target.At(tx, ty), ink);
    }
  }
}

}  // namespace

void DrawOutlinedText(Image& target, TextRenderer& font, int x, int y, std::string_view text, int spread) {
  const TextMask mask = font.Rasterise(text);
  constexpr Rgba kHalo{0, 0, 0, 80};
  constexpr Rgba kInk{255, 255, 255, 255};
  // The nine offsets include (0, 0), so the halo also darkens the pixels under the glyphs before
  // the white ink goes over them.
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) DrawMask(target, mask, x + dx * spread, y + dy * spread, kHalo);
  }
  DrawMask(target, mask, x, y, kInk);
}

void BuildLabelPictures(ImageTable& images, TextRenderer& font, int dpi) {
  if (!images.Has(kMainBackdropImage)) return;
  const Image& backdrop = *images.Get(kMainBackdropImage);
  enum class Place { Bottom19, Bottom15, Dash };
  struct Label {
    int control;
    std::string_view text;
    Place place;
  };
  const Label labels[] = {
      {kPortLabel, texts::kPortLabel, Place::Bottom19},
      {kAllowAllLabel, texts::kAllowAllLabel, Place::Bottom15},
      {kAllowListLabel, texts::kAllowListLabel, Place::Bottom15},
      {kAllowRangeLabel, texts::kAllowRangeLabel, Place::Bottom15},
      {kRangeDashLabel, texts::kRangeDash, Place::Dash},
  };
  for (const Label& label : labels) {
    // Each picture is the piece of the backdrop under its control, with the text drawn over it.
    const ControlPlace& place = PlaceOf(label.control);
    const Rect rect = ScaleRect(place.rect, dpi);
    Image picture(rect.width, rect.height);
    // Drawing the backdrop at minus the rectangle's corner puts the part that lies under the
    // control at the picture's origin.
    DrawBlended(picture, backdrop, -rect.x, -rect.y);
    const TextSize size = font.Measure(label.text);
    int x = 0, y = 0;
    switch (label.place) {
      case Place::Bottom19:
        // The text's bottom edge sits at the scaled 19-pixel line, so a taller text starts higher
        // up.
        y = ScaleForDpi(19, dpi) - size.height;
        break;
      case Place::Bottom15:
        y = ScaleForDpi(15, dpi) - size.height;
        break;
      // The underscore, raised by five pixels, is the dash between the two range fields.
      case Place::Dash:
        x = (rect.width - size.width) / 2;
        // The negative top draws the text partly above the picture; DrawMask clips the rows that
        // fall outside it.
        y = ScaleForDpi(-5, dpi);
        break;
    }
    DrawOutlinedText(picture, font, x, y, label.text, ScaleForDpi(1, dpi));
    images.Set(place.picture, std::make_shared<const Image>(std::move(picture)));
  }
}

void BuildPaneBackdrop(ImageTable& images, int dpi) {
  if (!images.Has(kMainBackdropImage)) return;
  const Rect rect = ScaleRect(kAddressPaneRect, dpi);
  Image pane(rect.width, rect.height);
  DrawOpaque(pane, *images.Get(kMainBackdropImage), -rect.x, -rect.y);
  images.Set(kPaneBackdropImage, std::make_shared<const Image>(std::move(pane)));
}

}  // namespace tv
