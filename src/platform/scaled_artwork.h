#pragma once
// Artwork drawn for several display scales, and the picture for any DPI made from it: the one drawn
// for that DPI as it is; between the scales the next larger one, reduced. A picture is never made
// from a smaller one, except above the largest scale, where nothing larger exists and a picture
// that did not fill its place would part the window's backdrop from what stands on it.
#include <map>
#include <optional>
#include <span>

#include "platform/image.h"
#include "shared/dpi_scale.h"

namespace tv {

// Of artwork drawn for 96 DPI (`base`) and for larger DPIs (`larger`, by the DPI each is drawn
// for), the one a picture for `dpi` is made from.
template <class Artwork>
[[nodiscard]] const Artwork& ArtworkFor(int dpi, const Artwork& base, const std::map<int, Artwork>& larger) {
  if (dpi <= kBaseDpi || larger.empty()) return base;
  const auto next = larger.lower_bound(dpi);
  return next != larger.end() ? next->second : larger.rbegin()->second;
}

// `png` decoded and brought to `width` x `height`: as it is when it has that size, else resized
// smoothly. Nothing when it cannot be decoded or the size is below 1.
[[nodiscard]] std::optional<Image> DecodeAtSize(std::span<const unsigned char> png, int width, int height);

}  // namespace tv
