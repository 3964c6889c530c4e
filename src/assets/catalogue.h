#pragma once
// The pictures and documents that the program carries inside itself. The bytes are generated
// from the files under src/assets at build time; each block ends in an extra NUL that is not
// counted in its size.
#include <array>
#include <span>
#include <string_view>

namespace tv::assets {

// Pictures (PNG).
extern const std::span<const unsigned char> kMainBackdrop;     // 640x480 RGBA, opaque
extern const std::span<const unsigned char> kLogoSheet;        // 242x331 RGBA, three logo frames
extern const std::span<const unsigned char> kAddIcon;          // 20x20 RGBA
extern const std::span<const unsigned char> kRemoveIcon;       // 20x20 RGBA
extern const std::span<const unsigned char> kInfoIcon;         // 20x20 RGBA
extern const std::span<const unsigned char> kServingPicture;   // 100x101 RGBA
extern const std::span<const unsigned char> kNoAccessPicture;  // 100x101 RGBA
extern const std::span<const unsigned char> kStoppedPicture;   // 100x101 RGBA
extern const std::span<const unsigned char> kStatusBackdrop;   // 141x212 RGB
extern const std::span<const unsigned char> kErrorImage;       // 150x186 RGB, sent to browsers as is

// The main window's pictures above as drawn for larger display scales, each the size of its 100 %
// picture at that scale's DPI (shared/dpi_scale.h). The status view's backdrop is not among them:
// at those scales it is cut from the main backdrop.
extern const std::span<const unsigned char> kMainBackdrop125, kMainBackdrop150, kMainBackdrop175, kMainBackdrop200;
extern const std::span<const unsigned char> kLogoSheet125, kLogoSheet150, kLogoSheet175, kLogoSheet200;
extern const std::span<const unsigned char> kAddIcon125, kAddIcon150, kAddIcon175, kAddIcon200;
extern const std::span<const unsigned char> kRemoveIcon125, kRemoveIcon150, kRemoveIcon175, kRemoveIcon200;
extern const std::span<const unsigned char> kInfoIcon125, kInfoIcon150, kInfoIcon175, kInfoIcon200;
extern const std::span<const unsigned char> kServingPicture125, kServingPicture150, kServingPicture175,
    kServingPicture200;
extern const std::span<const unsigned char> kNoAccessPicture125, kNoAccessPicture150, kNoAccessPicture175,
    kNoAccessPicture200;
extern const std::span<const unsigned char> kStoppedPicture125, kStoppedPicture150, kStoppedPicture175,
    kStoppedPicture200;

// One larger scale's pictures, and the DPI they are drawn for.
struct ScaledPictures {
  int dpi = 0;
  std::span<const unsigned char> mainBackdrop, logoSheet, addIcon, removeIcon, infoIcon;
  std::span<const unsigned char> serving, noAccess, stopped;
};
// 125, 150, 175 and 200 %, in this order.
[[nodiscard]] inline std::array<ScaledPictures, 4> LargerScalePictures() {
  return {{
      {120, kMainBackdrop125, kLogoSheet125, kAddIcon125, kRemoveIcon125, kInfoIcon125, kServingPicture125,
       kNoAccessPicture125, kStoppedPicture125},
      {144, kMainBackdrop150, kLogoSheet150, kAddIcon150, kRemoveIcon150, kInfoIcon150, kServingPicture150,
       kNoAccessPicture150, kStoppedPicture150},
      {168, kMainBackdrop175, kLogoSheet175, kAddIcon175, kRemoveIcon175, kInfoIcon175, kServingPicture175,
       kNoAccessPicture175, kStoppedPicture175},
      {192, kMainBackdrop200, kLogoSheet200, kAddIcon200, kRemoveIcon200, kInfoIcon200, kServingPicture200,
       kNoAccessPicture200, kStoppedPicture200},
  }};
}

// Documents (HTML, 7-bit ASCII, CR LF line ends).
extern const std::span<const unsigned char> kMainPage;
extern const std::span<const unsigned char> kRefusalPage;
extern const std::span<const unsigned char> kHostFrame;

inline std::string_view AsText(std::span<const unsigned char> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace tv::assets
