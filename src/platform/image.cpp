/*
 * Decodes, crops, resizes, draws and compares RGBA images held row by row in one vector. Resizing
 * is two separable passes: FilterTaps gives each target pixel its source weights per axis, a
 * horizontal pass writes premultiplied floats into an intermediate buffer, and a vertical pass
 * turns them back into straight 8-bit colour. Both drawing functions clip through one helper that
 * hands each overlapping row to a copy or a blend.
 */
#include "platform/image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tv {

// Negative sizes clamp to 0, giving an empty image; the pixel count is multiplied as size_t, not
// int.
Image::Image(int width, int height, Rgba fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill) {}

std::optional<Image> DecodePng(std::span<const unsigned char> png) {
  png_image decoder;
  std::memset(&decoder, 0, sizeof decoder);
  decoder.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&decoder, png.data(), png.size())) {
    return std::nullopt;
  }
  // Set after the header is read, so the final read converts the file's pixels to 8-bit RGBA.
  decoder.format = PNG_FORMAT_RGBA;
  // Our pictures are small; a header claiming more is corrupt, not a picture to allocate for.
  constexpr png_uint_32 kMaxSide = 16384;
  if (decoder.width == 0 || decoder.height == 0 || decoder.width > kMaxSide || decoder.height > kMaxSide) {
    png_image_free(&decoder);
    return std::nullopt;
  }
  Image image(static_cast<int>(decoder.width), static_cast<int>(decoder.height));
  static_assert(sizeof(Rgba) == 4);
  // The image's own storage is the decode target: four bytes per Rgba and rows packed, which a row
  // stride of 0 (width times channels) fits exactly.
  auto* buffer = reinterpret_cast<png_bytep>(const_cast<Rgba*>(image.Pixels().data()));
  if (!png_image_finish_read(&decoder, nullptr, buffer, 0, nullptr)) {
    png_image_free(&decoder);
    return std::nullopt;
  }
  return image;
}

Image CopyRect(const Image& source, int x, int y, int w, int h) {
  // Starts transparent black and skips source rows and columns outside the source: with x = -2 and
  // w = 4, part columns 0 and 1 stay clear.
  Image part(w, h, Rgba{});
  for (int row = 0; row < part.Height(); ++row) {
    const int sy = y + row;
    if (sy < 0 || sy >= source.Height()) continue;
    for (int col = 0; col < part.Width(); ++col) {
      const int sx = x + col;
      if (sx >= 0 && sx < source.Width()) part.At(col, row) = source.At(sx, sy);
    }
  }
  return part;
}

namespace {

// A colour sum with r, g and b already multiplied by alpha, kept in float so that weights are not
// rounded between passes.
struct Premultiplied {
  float r = 0, g = 0, b = 0, a = 0;
};

// Weights of a tent filter whose width follows the scale, so that shrinking averages every
// source pixel that falls under a target pixel and enlarging interpolates between neighbours.
struct Tap {
  // The source pixel that weights[0] applies to; the weights cover consecutive pixels and sum to
  // 1.
  int first = 0;
  std::vector<float> weights;
};

std::vector<Tap> FilterTaps(int sourceSize, int targetSize) {
  const double scale = static_cast<double>(sourceSize) / targetSize;
  // The filter's half-width in source pixels: the scale when shrinking, 1 when enlarging.
  const double support = std::max(1.0, scale);
  std::vector<Tap> taps(static_cast<std::size_t>(targetSize));
  for (int i = 0; i < targetSize; ++i) {
    // Shrinking 4 to 2: scale 2, support 2, centre 0.5 for i = 0, so taps run from -1 to 2 with
    // raw weights 0.25, 0.75, 0.75, 0.25 (total 2).
    const double centre = (i + 0.5) * scale - 0.5;
    const int first = static_cast<int>(std::floor(centre - support)) + 1;
    const int last = static_cast<int>(std::ceil(centre + support)) - 1;
    Tap& tap = taps[static_cast<std::size_t>(i)];
    double total = 0;
    std::vector<double> raw;
    for (int s = first; s <= last; ++s) {
      const double weight = std::max(0.0, 1.0 - std::abs(s - centre) / support);
      raw.push_back(weight);
      total += weight;
    }
    // Clamp the taps to the picture by folding weights that fall outside onto its edge pixels.
    std::vector<float> folded(static_cast<std::size_t>(sourceSize), 0.0f);
    int lo = sourceSize, hi = -1;
    for (int s = first; s <= last; ++s) {
      // In that example tap -1 folds onto pixel 0, giving weights 0.5, 0.375, 0.125 from first 0;
      // lo and hi trim the zeros around them.
      const int clamped = std::clamp(s, 0, sourceSize - 1);
      folded[static_cast<std::size_t>(clamped)] += static_cast<float>(raw[static_cast<std::size_t>(s - first)] / total);
      lo = std::min(lo, clamped);
      hi = std::max(hi, clamped);
    }
    tap.first = lo;
    tap.weights.assign(folded.begin() + lo, folded.begin() + hi + 1);
  }
  return taps;
}

// Rounds to nearest, then clamps so that an overshoot past 0 or 255 does not wrap.
std::uint8_t ToByte(float value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

std::optional<Image> ResizeSmooth(const Image& source, int width, int height) {
  if (width < 1 || height < 1 || source.Empty()) return std::nullopt;
  const int sw = source.Width(), sh = source.Height();

  // Horizontal pass into premultiplied floats, then the vertical pass.
  const std::vector<Tap> across = FilterTaps(sw, width);
  std::vector<Premultiplied> middle(static_cast<std::size_t>(width) * static_cast<std::size_t>(sh));
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < width; ++x) {
      const Tap& tap = across[static_cast<std::size_t>(x)];
      Premultiplied sum;
      for (std::size_t k = 0; k < tap.weights.size(); ++k) {
        const Rgba p = source.At(tap.first + static_cast<int>(k), y);
        // Colour is weighted by weight times alpha and alpha by the weight alone, so a clear pixel
        // adds nothing to the colour, whatever colour it carries.
        const float w = tap.weights[k] * (p.a / 255.0f);
        sum.r += p.r * w;
        sum.g += p.g * w;
        sum.b += p.b * w;
        sum.a += p.a * tap.weights[k];
      }
      middle[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = sum;
    }
  }

  const std::vector<Tap> down = FilterTaps(sh, height);
  Image result(width, height, Rgba{});
  for (int y = 0; y < height; ++y) {
    const Tap& tap = down[static_cast<std::size_t>(y)];
    for (int x = 0; x < width; ++x) {
      Premultiplied sum;
      for (std::size_t k = 0; k < tap.weights.size(); ++k) {
        const Premultiplied& p =
            middle[static_cast<std::size_t>(tap.first + static_cast<int>(k)) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)];
        sum.r += p.r * tap.weights[k];
        sum.g += p.g * tap.weights[k];
        sum.b += p.b * tap.weights[k];
        sum.a += p.a * tap.weights[k];
      }
      Rgba& out = result.At(x, y);
      out.a = ToByte(sum.a);
      if (sum.a > 0.0f) {
        // Undoes the premultiplication. Halving opaque red beside clear green: sums r 127.5, g 0,
        // a 127.5, giving alpha 128 and colour 255, 0, 0. Where alpha sums to 0 the colour stays
        // Rgba{}'s zero.
        const float unpremultiply = 255.0f / sum.a;
        out.r = ToByte(sum.r * unpremultiply);
        out.g = ToByte(sum.g * unpremultiply);
        out.b = ToByte(sum.b * unpremultiply);
      }
    }
  }
  return result;
}

Rgba BlendOver(Rgba under, Rgba over) {
  const int a = over.a, keep = 255 - a;
  const auto mix = [&](int top, int bottom) {
    // Adding 127 before dividing by 255 rounds to nearest: red 255 at alpha 128 over opaque black
    // gives red 128 and alpha 128 + 127 = 255.
    return static_cast<std::uint8_t>((top * a + bottom * keep + 127) / 255);
  };
  return Rgba{mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b),
              static_cast<std::uint8_t>(a + (under.a * keep + 127) / 255)};
}

namespace {

// Hands paint each row of the overlap: the target's pixels, the source's, and how many.
template <typename Paint>
void ForEachOverlappingRow(Image& target, const Image& source, int x, int y, Paint paint) {
  // The overlap in target coordinates; a source placed at x = -3 is read from its own column 3,
  // and an empty vertical overlap runs no rows.
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(target.Width(), x + source.Width());
  const int y1 = std::min(target.Height(), y + source.Height());
  if (x1 <= x0) return;
  for (int ty = y0; ty < y1; ++ty) paint(&target.At(x0, ty), &source.At(x0 - x, ty - y), x1 - x0);
}

}  // namespace

void DrawOpaque(Image& target, const Image& source, int x, int y) {
  ForEachOverlappingRow(target, source, x, y, [](Rgba* t, const Rgba* s, int n) { std::copy_n(s, n, t); });
}

void DrawBlended(Image& target, const Image& source, int x, int y) {
  ForEachOverlappingRow(target, source, x, y, [](Rgba* t, const Rgba* s, int n) {
    for (int i = 0; i < n; ++i) {
      // Most pixels of a picture are wholly clear or wholly opaque, and blending those changes
      // nothing or copies: the same result as BlendOver, without its arithmetic.
      if (s[i].a == 255) {
        t[i] = s[i];
      } else if (s[i].a != 0) {
        t[i] = BlendOver(t[i], s[i]);
      }
    }
  });
}

Rect ChangedArea(const Image& before, const Image& after) {
  if (before.Width() != after.Width() || before.Height() != after.Height()) {
    return {0, 0, after.Width(), after.Height()};
  }
  // left starts past the last column and right before the first, so the first changed row sets
  // both.
  int left = after.Width(), right = -1, top = -1, bottom = -1;
  for (int y = 0; y < after.Height(); ++y) {
    const Rgba* was = &before.At(0, y);
    const Rgba* is = &after.At(0, y);
    int first = 0;
    while (first < after.Width() && was[first] == is[first]) ++first;
    if (first == after.Width()) continue;
    int last = after.Width() - 1;
    while (was[last] == is[last]) --last;
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (top < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace tv
