#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "assets/catalogue.h"
#include "platform/image.h"

namespace tv {
namespace {

TEST(DecodePngTest, CorruptOrTruncatedDataIsAFailure) {
  const std::span<const unsigned char> good = assets::kAddIcon;
  const std::vector<unsigned char> empty;
  const std::vector<unsigned char> header(good.begin(), good.begin() + 8);
  const std::vector<unsigned char> half(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  std::vector<unsigned char> damaged(good.begin(), good.end());
  damaged[damaged.size() / 2] ^= 0xFF;  // the image data's checksum no longer matches
  const std::string text = "GIF89a, not a PNG";
  const std::vector<unsigned char> notPng(text.begin(), text.end());
  for (const auto* bytes : {&empty, &header, &half, &notPng}) {
    EXPECT_FALSE(DecodePng(*bytes).has_value());
  }
  // A flipped byte in the compressed data is caught by zlib's or libpng's checks.
  EXPECT_FALSE(DecodePng(damaged).has_value());
  EXPECT_TRUE(DecodePng(good).has_value());
}

TEST(BlendTest, SourceOverArithmetic) {
  struct Case {
    Rgba under, over, expected;
  };
  const Case cases[] = {
      {{10, 20, 30, 255}, {200, 100, 50, 0}, {10, 20, 30, 255}},      // transparent leaves it unchanged
      {{10, 20, 30, 255}, {200, 100, 50, 255}, {200, 100, 50, 255}},  // opaque replaces
      {{0, 0, 0, 255}, {255, 255, 255, 128}, {128, 128, 128, 255}},   // half over black
      {{255, 255, 255, 255}, {0, 0, 0, 80}, {175, 175, 175, 255}},    // the label halo over white
      {{0, 0, 0, 0}, {255, 0, 0, 128}, {128, 0, 0, 128}},             // over nothing keeps its alpha
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BlendOver(c.under, c.over), c.expected);
  }
}

TEST(DrawTest, DrawingIsClippedToTheTarget) {
  Image target(4, 3, {0, 0, 0, 255});
  Image source(3, 3, {9, 9, 9, 255});
  DrawOpaque(target, source, -1, 2);  // only (0..1, 2) overlap
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool covered = y == 2 && x <= 1;
      EXPECT_EQ(target.At(x, y).r, covered ? 9 : 0) << x << "," << y;
    }
  }
  DrawBlended(target, source, 10, 10);  // entirely outside: nothing happens, nothing breaks
  DrawOpaque(target, source, -10, -10);
  EXPECT_EQ(target.At(3, 0).r, 0);
}

// Every alpha from clear to opaque, over a target of varied colours, placed so that it is cut at
// two edges: each covered pixel is BlendOver of the two, every other pixel stays as it was.
TEST(DrawTest, BlendingAPictureIsBlendOverOfEveryPixelItCovers) {
  const auto byte = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
  Image source(16, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) source.At(x, y) = Rgba{byte(x * 37), byte(y * 53), byte(x * y), byte(y * 16 + x)};
  }
  Image target(20, 12);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 20; ++x)
      target.At(x, y) = Rgba{byte(x * 11), byte(200 - y), byte(x + y * 7), byte(x * 13 + y * 29)};
  }
  constexpr int kLeft = 6, kTop = -3;
  Image expected = target;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 20; ++x) {
      const int sx = x - kLeft, sy = y - kTop;
      if (sx >= 0 && sx < 16 && sy >= 0 && sy < 16) expected.At(x, y) = BlendOver(target.At(x, y), source.At(sx, sy));
    }
  }
  DrawBlended(target, source, kLeft, kTop);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 20; ++x) ASSERT_EQ(target.At(x, y), expected.At(x, y)) << x << "," << y;
  }
}

TEST(CopyRectTest, CopiesTheAreaAndLeavesOutsideTransparent) {
  Image source(3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x)
      source.At(x, y) = Rgba{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255};
  }
  const Image part = CopyRect(source, 1, 1, 3, 2);
  EXPECT_EQ(part.Width(), 3);
  EXPECT_EQ(part.Height(), 2);
  EXPECT_EQ(part.At(0, 0), (Rgba{1, 1, 7, 255}));
  EXPECT_EQ(part.At(1, 0), (Rgba{2, 1, 7, 255}));
  EXPECT_EQ(part.At(2, 0), (Rgba{}));
  EXPECT_EQ(part.At(0, 1), (Rgba{}));
}

// Left half black, right half white.
Image TwoColours(int width, int height) {
  Image image(width, height, {0, 0, 0, 255});
  for (int y = 0; y < height; ++y) {
    for (int x = width / 2; x < width; ++x) image.At(x, y) = {255, 255, 255, 255};
  }
  return image;
}

TEST(ResizeSmoothTest, EdgesAreBlendedNotRepeated) {
  for (auto [from, to] : {std::pair{20, 16}, std::pair{240, 150}, std::pair{8, 20}}) {
    SCOPED_TRACE(testing::Message() << from << " -> " << to);
    const std::optional<Image> resized = ResizeSmooth(TwoColours(from, 6), to, 4);
    ASSERT_TRUE(resized.has_value());
    ASSERT_EQ(resized->Width(), to);
    ASSERT_EQ(resized->Height(), 4);
    int greys = 0;
    for (int x = 0; x < to; ++x) {
      const Rgba p = resized->At(x, 1);
      EXPECT_EQ(p.r, p.g);
      EXPECT_EQ(p.a, 255);
      if (p.r > 0 && p.r < 255) ++greys;
    }
    // Pixel repetition would give no grey at all at the edge.
    EXPECT_GE(greys, 1);
    EXPECT_EQ(resized->At(0, 1).r, 0);
    EXPECT_EQ(resized->At(to - 1, 1).r, 255);
  }
}

TEST(ResizeSmoothTest, TransparentPixelsDoNotDarkenTheEdges) {
  // Red on the left, fully transparent black on the right: the blended edge must stay red,
  // fading only in alpha.
  Image image(10, 2, {0, 0, 0, 0});
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 5; ++x) image.At(x, y) = {255, 0, 0, 255};
  }
  const std::optional<Image> resized = ResizeSmooth(image, 7, 2);
  ASSERT_TRUE(resized.has_value());
  bool sawPartial = false;
  for (int x = 0; x < 7; ++x) {
    const Rgba p = resized->At(x, 0);
    if (p.a > 0) {
      EXPECT_EQ(p.r, 255) << x;
    }
    if (p.a > 0 && p.a < 255) sawPartial = true;
  }
  EXPECT_TRUE(sawPartial);
}

TEST(ResizeSmoothTest, UniformStaysUniformAndBadSizesFail) {
  const Image grey(13, 7, {90, 120, 150, 200});
  const std::optional<Image> resized = ResizeSmooth(grey, 5, 11);
  ASSERT_TRUE(resized.has_value());
  for (Rgba p : resized->Pixels()) EXPECT_EQ(p, (Rgba{90, 120, 150, 200}));
  EXPECT_FALSE(ResizeSmooth(grey, 0, 4).has_value());
  EXPECT_FALSE(ResizeSmooth(grey, 4, -1).has_value());
  EXPECT_FALSE(ResizeSmooth(Image(), 4, 4).has_value());
}

TEST(ChangedAreaTest, TheSmallestRectangleHoldingEveryChangedPixel) {
  const Image before(6, 5, {10, 20, 30, 255});
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> changed;  // pixels given another colour
    Rect expected;
  };
  const Case cases[] = {
      {"nothing changed", {}, {}},
      {"one pixel", {{2, 3}}, {2, 3, 1, 1}},
      {"the corners", {{0, 0}, {5, 4}}, {0, 0, 6, 5}},
      {"a row's two ends", {{0, 1}, {5, 1}}, {0, 1, 6, 1}},
      {"scattered over rows", {{4, 1}, {1, 2}, {3, 3}}, {1, 1, 4, 3}},
      {"the last column", {{5, 0}, {5, 2}}, {5, 0, 1, 3}},
  };
  for (const Case& c : cases) {
    Image after = before;
    for (auto [x, y] : c.changed) after.At(x, y).a = 254;  // alpha alone counts too
    EXPECT_EQ(ChangedArea(before, after), c.expected) << c.what;
    EXPECT_EQ(ChangedArea(after, before), c.expected) << c.what << ", the other way";
  }
}

TEST(ChangedAreaTest, AnotherSizeOrNoPictureChangesEverything) {
  EXPECT_EQ(ChangedArea(Image(4, 4), Image(3, 5)), (Rect{0, 0, 3, 5}));
  EXPECT_EQ(ChangedArea(Image(4, 4), Image()), Rect{});
  EXPECT_TRUE(ChangedArea(Image(4, 4), Image()).Empty());
  EXPECT_EQ(ChangedArea(Image(), Image(2, 3)), (Rect{0, 0, 2, 3}));
}

}  // namespace
}  // namespace tv
