#pragma once
// The program's geometry is written once, in pixels of a 96-DPI display (100 %). A display of
// another DPI shows each figure scaled by DPI / 96, through these functions and no others.
#include "shared/controls.h"

namespace tv {

inline constexpr int kBaseDpi = 96;

// `value` (a coordinate or an edge in 96-DPI pixels) at `dpi`, rounded to the nearest pixel,
// halves away from zero. At 96 DPI every value is itself.
[[nodiscard]] constexpr int ScaleForDpi(int value, int dpi) {
  const long long scaled = static_cast<long long>(value) * dpi;
  const long long half = kBaseDpi / 2;
  return static_cast<int>(scaled >= 0 ? (scaled + half) / kBaseDpi : -((-scaled + half) / kBaseDpi));
}

// A position at `dpi` back in 96-DPI pixels, rounded to the nearest (halves away from zero).
[[nodiscard]] constexpr int UnscaleForDpi(int value, int dpi) {
  if (dpi <= 0) return value;
  const long long base = static_cast<long long>(value) * kBaseDpi;
  const long long half = dpi / 2;
  return static_cast<int>(base >= 0 ? (base + half) / dpi : -((-base + half) / dpi));
}

// A rectangle at `dpi`: each edge is scaled on its own (left and top, right and bottom), so that
// rectangles that meet at 96 DPI still meet, and none overlaps its neighbour by a rounding.
[[nodiscard]] constexpr Rect ScaleRect(Rect rect, int dpi) {
  const int left = ScaleForDpi(rect.x, dpi);
  const int top = ScaleForDpi(rect.y, dpi);
  const int right = ScaleForDpi(rect.x + rect.width, dpi);
  const int bottom = ScaleForDpi(rect.y + rect.height, dpi);
  return {left, top, right - left, bottom - top};
}

static_assert(ScaleForDpi(141, 96) == 141 && ScaleForDpi(141, 144) == 212 && ScaleForDpi(3, 144) == 5);
static_assert(ScaleForDpi(-3, 144) == -5 && UnscaleForDpi(212, 144) == 141 && UnscaleForDpi(-1, 96) == -1);

}  // namespace tv
