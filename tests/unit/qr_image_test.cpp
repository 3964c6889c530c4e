#include <gtest/gtest.h>

#include <string>

#include "connect/qr_image.h"
#include "unit/zbar_reader.h"

namespace tv {
namespace {

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// What a reader sees when it takes the image apart: the pixels a module is wide, from the finder
// pattern in the top-left corner (seven dark modules in a row, right after the quiet zone).
struct Geometry {
  int scale = 0;
  int modules = 0;  // across, quiet zone included
};

Geometry Measure(const Image& image) {
  // The first dark pixel on the diagonal is the finder pattern's corner.
  int corner = 0;
  while (corner < image.Width() && image.At(corner, corner) != kBlack) ++corner;
  int run = 0;
  while (corner + run < image.Width() && image.At(corner + run, corner) == kBlack) ++run;
  const int scale = run / 7;
  return {scale, scale > 0 ? image.Width() / scale : 0};
}

bool IsDark(const Image& image, const Geometry& geometry, int x, int y) {
  return image.At((x + kQrQuietZone) * geometry.scale, (y + kQrQuietZone) * geometry.scale) == kBlack;
}

const char* const kTexts[] = {
    "http://192.168.1.20/",
    "http://10.0.0.7:8080/",
    "http://172.16.254.254:65535/",
    "http://WOHNZIMMER-PC/",
    "http://a-rather-long-host-name-for-a-pc-in-a-big-office-network.corp.example:49731/",
};

TEST(QrImageTest, DecodesToExactlyTheText) {
  int number = 0;
  for (const char* text : kTexts) {
    const std::optional<Image> image = QrCodeImage(text);
    ASSERT_TRUE(image.has_value()) << text;
    EXPECT_EQ(DecodeWithZbar(*image, std::to_string(number++)), std::string(text) + "\n");
  }
}

TEST(QrImageTest, CrispModulesInAWhiteQuietZoneAtLeastTheMinimumWide) {
  for (int minimumWidth : {kQrMinimumWidth, 0, 1, 29, 100, 333}) {
    for (const char* text : kTexts) {
      SCOPED_TRACE(std::string(text) + " at least " + std::to_string(minimumWidth));
      const std::optional<Image> image = QrCodeImage(text, minimumWidth);
      ASSERT_TRUE(image.has_value());
      ASSERT_EQ(image->Width(), image->Height());
      const Geometry geometry = Measure(*image);
      ASSERT_GE(geometry.scale, 1);
      EXPECT_EQ(geometry.modules * geometry.scale, image->Width());
      // A version's side is 17 + 4 * version modules, quiet zone on both sides.
      const int side = geometry.modules - 2 * kQrQuietZone;
      EXPECT_TRUE(side >= 21 && side <= 177 && (side - 17) % 4 == 0) << side;
      // At least the minimum, and the smallest whole scale that gets there.
      EXPECT_GE(image->Width(), minimumWidth);
      if (geometry.scale > 1) {
        EXPECT_LT((geometry.scale - 1) * geometry.modules, minimumWidth);
      }

      const int quiet = kQrQuietZone * geometry.scale;
      bool quietZoneWhite = true;
      bool modulesWhole = true;
      for (int y = 0; y < image->Height(); ++y) {
        for (int x = 0; x < image->Width(); ++x) {
          const Rgba pixel = image->At(x, y);
          const bool inQuietZone =
              x < quiet || y < quiet || x >= image->Width() - quiet || y >= image->Height() - quiet;
          if (inQuietZone) quietZoneWhite = quietZoneWhite && pixel == kWhite;
          // Every pixel is pure black or white, the same as its module's top-left pixel.
          const Rgba module = image->At(x / geometry.scale * geometry.scale, y / geometry.scale * geometry.scale);
          modulesWhole = modulesWhole && (pixel == kWhite || pixel == kBlack) && pixel == module;
        }
      }
      EXPECT_TRUE(quietZoneWhite);
      EXPECT_TRUE(modulesWhole);
    }
  }
}

TEST(QrImageTest, ErrorCorrectionLevelM) {
  // The format information beside the top-left finder pattern names the level in its two highest
  // bits, masked with 1 and 0: module (0, 8) dark and (1, 8) light is level M, whatever the mask.
  // A short text would fit at a higher level too, which the library would otherwise pick.
  for (const char* text : {"http://192.168.1.20/", "http://10.0.0.7:8080/", "x"}) {
    const std::optional<Image> image = QrCodeImage(text);
    ASSERT_TRUE(image.has_value());
    const Geometry geometry = Measure(*image);
    ASSERT_GE(geometry.scale, 1);
    EXPECT_TRUE(IsDark(*image, geometry, 0, 8)) << text;
    EXPECT_FALSE(IsDark(*image, geometry, 1, 8)) << text;
  }
}

// A module is a whole number of pixels at every DPI: the 96-DPI number scaled and rounded down,
// so that the code grows with the window and still fits the square it is shown in.
TEST(QrImageTest, ModulesGrowWithTheDpiInWholePixels) {
  struct Case {
    const char* text;
    int dpi, scale;
  };
  const Case cases[] = {
      {"http://192.168.1.20/", 96, 7},         {"http://192.168.1.20/", 120, 8},
      {"http://192.168.1.20/", 144, 10},       {"http://192.168.1.20/", 168, 12},
      {"http://192.168.1.20/", 192, 14},       {"http://192.168.1.20/", 240, 17},
      {"http://172.16.254.254:65535/", 96, 6}, {"http://172.16.254.254:65535/", 144, 9},
      {"http://172.16.254.254:65535/", 72, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.dpi));
    const std::optional<Image> image = QrCodeImage(c.text, kQrMinimumWidth, c.dpi);
    ASSERT_TRUE(image.has_value());
    const Geometry geometry = Measure(*image);
    EXPECT_EQ(geometry.scale, c.scale);
    EXPECT_EQ(geometry.modules * geometry.scale, image->Width());
    EXPECT_EQ(DecodeWithZbar(*image, "dpi_" + std::to_string(c.dpi)), std::string(c.text) + "\n");
  }
  // However small the DPI, a module keeps at least one pixel.
  EXPECT_EQ(Measure(*QrCodeImage("http://192.168.1.20/", kQrMinimumWidth, 10)).scale, 1);
}

TEST(QrImageTest, TooLongForAnyCodeIsNothing) {
  // Version 40 at level M holds 2331 bytes.
  EXPECT_TRUE(QrCodeImage(std::string(2331, 'a'), 0).has_value());
  EXPECT_FALSE(QrCodeImage(std::string(2332, 'a'), 0).has_value());
}

}  // namespace
}  // namespace tv
