#pragma once
// The program's images as Windows wants them: 32-bit top-down DIBs in blue, green, red, alpha.
#include <windows.h>

#include <cstdint>

#include "platform/image.h"
#include "platform/win32/gdi_handles_win32.h"

namespace tv {

// The header of a width x height DIB of 32 bits a pixel, top row first.
[[nodiscard]] BITMAPINFO DibHeader(int width, int height);

[[nodiscard]] inline std::uint32_t Bgra(Rgba p) {
  return static_cast<std::uint32_t>(p.b) | static_cast<std::uint32_t>(p.g) << 8 |
         static_cast<std::uint32_t>(p.r) << 16 | static_cast<std::uint32_t>(p.a) << 24;
}

// A DIB section holding the image; none on failure.
[[nodiscard]] UniqueBitmap DibFromImage(const Image& image);

// An icon with the image's alpha, for image buttons; none on failure.
[[nodiscard]] UniqueIcon IconFromImage(const Image& image);

}  // namespace tv
