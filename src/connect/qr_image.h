#pragma once
// The QR code a phone's camera reads the remote's address from.
#include <optional>
#include <string_view>

#include "platform/image.h"
#include "shared/dpi_scale.h"

namespace tv {

// Wide enough for a phone held at arm's length in front of the screen.
inline constexpr int kQrMinimumWidth = 200;
// The light margin, in modules, that readers need around a code.
inline constexpr int kQrQuietZone = 4;

// The code of `text`'s bytes at error correction level M, dark modules opaque black on opaque
// white, with the quiet zone, each module a square of whole pixels: at 96 DPI the smallest number
// of them that makes the image at least `minimumWidth` pixels wide, at another DPI that number
// scaled and rounded down (7 pixels become 10 at 144 DPI), never below one. Nothing when the text
// is too long for any QR code.
[[nodiscard]] std::optional<Image> QrCodeImage(std::string_view text, int minimumWidth = kQrMinimumWidth,
                                               int dpi = kBaseDpi);

}  // namespace tv
