// How a picture for 125, 150 or 175 % compares when the program reduces the 200 % artwork at run
// time (with its own ResizeSmooth) against the artwork drawn at that scale: how far the two lie
// apart (PSNR) and how sharp each is (the mean gradient of its pixels laid over black, a blurrier
// picture has a smaller one), what the reduction costs, and how many bytes each set would embed.
//
//     artwork_scaling DIR [OUT]
//
// DIR holds what `make_artwork.py --out DIR` writes (all scales); OUT, when given, receives each
// reduction as a PNG beside the drawn picture, to look at.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/image.h"

namespace {

using tv::Image;
using tv::Rgba;

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WritePng(const Image& image, const std::string& path) {
  png_image encoder{};
  encoder.version = PNG_IMAGE_VERSION;
  encoder.width = static_cast<png_uint_32>(image.Width());
  encoder.height = static_cast<png_uint_32>(image.Height());
  encoder.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&encoder, path.c_str(), 0, image.Pixels().data(), 0, nullptr) != 0;
}

// A channel as seen over black: colour times alpha.
double Seen(const Rgba& p, int channel) {
  const int value = channel == 0 ? p.r : channel == 1 ? p.g : p.b;
  return value * p.a / 255.0;
}

double Psnr(const Image& a, const Image& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      for (int c = 0; c < 3; ++c) {
        const double d = Seen(a.At(x, y), c) - Seen(b.At(x, y), c);
        sum += d * d;
      }
      const double d = a.At(x, y).a - b.At(x, y).a;
      sum += d * d;
    }
  }
  const double mse = sum / (4.0 * a.Width() * a.Height());
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

double MeanGradient(const Image& image) {
  double sum = 0;
  long count = 0;
  for (int y = 0; y + 1 < image.Height(); ++y) {
    for (int x = 0; x + 1 < image.Width(); ++x) {
      for (int c = 0; c < 3; ++c) {
        const double here = Seen(image.At(x, y), c);
        sum += std::abs(Seen(image.At(x + 1, y), c) - here) + std::abs(Seen(image.At(x, y + 1), c) - here);
      }
      ++count;
    }
  }
  return count ? sum / count : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: artwork_scaling DIR [OUT]\n");
    return 2;
  }
  const std::string root = std::string(argv[1]) + "/src/assets/pictures/";
  const std::string out = argc > 2 ? argv[2] : "";
  const char* const names[] = {"main_backdrop", "logo_sheet", "add_icon",  "remove_icon",
                               "info_icon",     "serving",    "no_access", "stopped"};
  const char* const steps[] = {"125", "150", "175"};

  std::printf("%-14s %5s %10s %12s %12s %7s %9s\n", "picture", "scale", "PSNR (dB)", "grad drawn", "grad reduced",
              "ratio", "ms");
  for (const char* name : names) {
    const std::optional<Image> largest = tv::DecodePng(ReadFile(root + "200/" + name + ".png"));
    if (!largest) {
      std::fprintf(stderr, "%s: no 200 %% picture under %s\n", name, root.c_str());
      return 1;
    }
    for (const char* step : steps) {
      const std::optional<Image> drawn = tv::DecodePng(ReadFile(root + step + "/" + name + ".png"));
      if (!drawn) return 1;
      const auto start = std::chrono::steady_clock::now();
      const std::optional<Image> reduced = tv::ResizeSmooth(*largest, drawn->Width(), drawn->Height());
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (!reduced) return 1;
      const double sharpDrawn = MeanGradient(*drawn), sharpReduced = MeanGradient(*reduced);
      std::printf("%-14s %5s %10.2f %12.3f %12.3f %7.3f %9.2f\n", name, step, Psnr(*drawn, *reduced), sharpDrawn,
                  sharpReduced, sharpReduced / sharpDrawn, ms);
      if (!out.empty()) {
        (void)WritePng(*reduced, out + "/" + name + "_" + step + "_reduced.png");
        (void)WritePng(*drawn, out + "/" + name + "_" + step + "_drawn.png");
      }
    }
  }

  // What each way embeds: every scale's pictures, or the 200 % ones alone.
  long each = 0, largestOnly = 0;
  for (const char* step : {"125", "150", "175", "200"}) {
    for (const char* name : names) {
      const long bytes = static_cast<long>(ReadFile(root + step + "/" + name + ".png").size());
      each += bytes;
      if (std::string(step) == "200") largestOnly += bytes;
    }
  }
  std::printf("\nembedded beyond 100 %%: every scale %ld bytes, 200 %% alone %ld bytes\n", each, largestOnly);
  return 0;
}
