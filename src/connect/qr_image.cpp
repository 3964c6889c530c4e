#include "connect/qr_image.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <qrcodegen.hpp>

namespace tv {

std::optional<Image> QrCodeImage(std::string_view text, int minimumWidth, int dpi) {
  using qrcodegen::QrCode;
  using qrcodegen::QrSegment;
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  std::optional<QrCode> code;
  try {
    // Level M exactly: the library would otherwise raise the level whenever the text still fits.
    code.emplace(QrCode::encodeSegments({QrSegment::makeBytes(bytes)}, QrCode::Ecc::MEDIUM, QrCode::MIN_VERSION,
                                        QrCode::MAX_VERSION, -1, false));
  } catch (const qrcodegen::data_too_long&) {
    return std::nullopt;
  }

  const int modules = code->getSize() + 2 * kQrQuietZone;
  const int atBase = minimumWidth > modules ? (minimumWidth + modules - 1) / modules : 1;
  // Whole pixels a module: a reader needs crisp edges more than the exact size.
  const int scale = std::max(1, atBase * dpi / kBaseDpi);
  const int width = modules * scale;
  constexpr Rgba kDark{0, 0, 0, 255};
  Image image(width, width, Rgba{255, 255, 255, 255});
  for (int y = 0; y < code->getSize(); ++y) {
    for (int x = 0; x < code->getSize(); ++x) {
      if (!code->getModule(x, y)) continue;
      const int left = (x + kQrQuietZone) * scale;
      const int top = (y + kQrQuietZone) * scale;
      for (int py = top; py < top + scale; ++py) {
        for (int px = left; px < left + scale; ++px) image.At(px, py) = kDark;
      }
    }
  }
  return image;
}

}  // namespace tv
