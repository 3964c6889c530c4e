/*
 * Decodes artwork and resizes it only when its size differs, so artwork of exact size keeps its
 * drawn pixels.
 */
#include "platform/scaled_artwork.h"

namespace tv {

std::optional<Image> DecodeAtSize(std::span<const unsigned char> png, int width, int height) {
  std::optional<Image> image = DecodePng(png);
  if (!image || (image->Width() == width && image->Height() == height)) return image;
  return ResizeSmooth(*image, width, height);
}

}  // namespace tv
