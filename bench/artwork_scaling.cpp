// What the main window shows at 125, 150 and 175 % when the program makes its pictures from the
// artwork drawn at that scale, against what it shows when only the 200 % artwork is there and it
// reduces that (with its own ResizeSmooth): how far the two lie apart (PSNR), how sharp each is
// (the mean gradient of its pixels laid over black: a blurrier picture has a smaller one), what
// making the pictures costs each way, and how many bytes each way would embed.
//
//     artwork_scaling DIR [OUT]
//
// DIR holds what `make_artwork.py --out DIR` writes (all scales); OUT, when given, receives both
// versions of each picture as PNGs, to look at.
#include <png.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/scaled_artwork.h"
#include "platform/image.h"
#include "status/status_animator.h"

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

// The files of one scale, read once and kept for the spans that point into them.
struct Artwork {
  std::map<std::string, std::vector<unsigned char>> files;
  std::span<const unsigned char> operator[](const std::string& name) { return files[name]; }
};

Artwork ReadScale(const std::string& dir) {
  Artwork artwork;
  for (const char* name :
       {"main_backdrop", "logo_sheet", "add_icon", "remove_icon", "info_icon", "serving", "no_access", "stopped"}) {
    artwork.files[name] = ReadFile(dir + name + ".png");
  }
  return artwork;
}

struct Shown {
  std::map<std::string, Image> pictures;
  double ms = 0;
};

// The pictures the program shows at `dpi` when the artwork it has is `art`, drawn for `artDpi`.
Shown PicturesAt(int dpi, Artwork& art, int artDpi) {
  using namespace tv;
  const StartUpPictures set{art["main_backdrop"], art["logo_sheet"], art["add_icon"], art["remove_icon"],
                            art["info_icon"]};
  const StatusPictureData status{{}, art["stopped"], art["no_access"], art["serving"]};
  const StartUpPictures base = EmbeddedStartUpPictures();
  const std::map<int, StartUpPictures> larger{{artDpi, set}};
  const StartUpPictures& chosen = ArtworkFor(dpi, base, larger);
  const auto start = std::chrono::steady_clock::now();
  ImageTable images;
  (void)LoadPictures(images, chosen, dpi);
  (void)LoadIcons(images, chosen, dpi);
  BuildLogoPictures(images, dpi);
  const StatusPictures shields =
      MakeStatusPictures(dpi, EmbeddedStatusPictureData(), std::map<int, StatusPictureData>{{artDpi, status}}, nullptr);
  Shown shown;
  shown.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  shown.pictures["backdrop"] = *images.Get(kMainBackdropImage);
  shown.pictures["logo"] = *images.Get(kLogoNormal);
  shown.pictures["logo hover"] = *images.Get(kLogoHover);
  shown.pictures["add icon"] = *images.Get(kAddIconImage);
  shown.pictures["remove icon"] = *images.Get(kRemoveIconImage);
  shown.pictures["info icon"] = *images.Get(kInfoIconImage);
  shown.pictures["serving"] = shields.serving;
  shown.pictures["no access"] = shields.noAccess;
  shown.pictures["stopped"] = shields.stopped;
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: artwork_scaling DIR [OUT]\n");
    return 2;
  }
  const std::string root = std::string(argv[1]) + "/src/assets/pictures/";
  const std::string out = argc > 2 ? argv[2] : "";
  Artwork largest = ReadScale(root + "200/");
  if (largest.files["main_backdrop"].empty()) {
    std::fprintf(stderr, "no 200 %% pictures under %s\n", root.c_str());
    return 1;
  }

  std::printf("%-12s %5s %10s %12s %12s %7s\n", "picture", "scale", "PSNR (dB)", "grad drawn", "grad reduced", "ratio");
  long each = 0;
  for (const auto& [percent, dpi] : {std::pair{"125", 120}, std::pair{"150", 144}, std::pair{"175", 168}}) {
    Artwork drawn = ReadScale(root + percent + "/");
    const Shown fromDrawn = PicturesAt(dpi, drawn, dpi);
    const Shown fromLargest = PicturesAt(dpi, largest, 192);
    for (const auto& [name, picture] : fromDrawn.pictures) {
      const Image& reduced = fromLargest.pictures.at(name);
      const double sharpDrawn = MeanGradient(picture), sharpReduced = MeanGradient(reduced);
      std::printf("%-12s %5s %10.2f %12.3f %12.3f %7.3f\n", name.c_str(), percent, Psnr(picture, reduced), sharpDrawn,
                  sharpReduced, sharpReduced / sharpDrawn);
      if (!out.empty()) {
        (void)WritePng(picture, out + "/" + name + "_" + percent + "_drawn.png");
        (void)WritePng(reduced, out + "/" + name + "_" + percent + "_reduced.png");
      }
    }
    std::printf("making them: %.1f ms from the drawn artwork, %.1f ms from the 200 %% artwork\n\n", fromDrawn.ms,
                fromLargest.ms);
    for (const auto& [name, bytes] : drawn.files) each += static_cast<long>(bytes.size());
  }
  long largestOnly = 0;
  for (const auto& [name, bytes] : largest.files) largestOnly += static_cast<long>(bytes.size());
  each += largestOnly;
  std::printf("embedded beyond 100 %%: every scale %ld bytes, 200 %% alone %ld bytes\n", each, largestOnly);
  return 0;
}
