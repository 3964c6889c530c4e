/*
 * Renders Latin-1 text with GDI into a coverage mask. One memory device context, made at
 * construction and freed with the font at destruction, holds the font that LoadFont creates and
 * selects. Measure asks GDI for the extent of the widened text. Rasterise draws the text white on
 * black into a 32-bit DIB section of exactly that extent, then reads one byte of each pixel as the
 * text's coverage there.
 */
#include "platform/win32/text_win32.h"

#include <string>

#include "platform/win32/bitmaps_win32.h"
#include "platform/win32/latin1.h"

namespace tv {

GdiTextRenderer::GdiTextRenderer() : dc_(CreateCompatibleDC(nullptr)) {}

GdiTextRenderer::~GdiTextRenderer() {
  if (dc_) DeleteDC(dc_);
  if (font_) DeleteObject(font_);
}

// Returns false, and keeps any earlier font, when there is no device context or GDI makes no font.
bool GdiTextRenderer::LoadFont(std::string_view face, int points, int dpi) {
  if (!dc_) return false;
  LOGFONTW description{};
  // A negative height asks for the character height: points at the given DPI, rounded as GDI
  // rounds them for a display's own (11 points at 96 DPI: 15 pixels).
  description.lfHeight = -MulDiv(points, dpi, 72);
  description.lfWeight = FW_NORMAL;
  description.lfCharSet = ANSI_CHARSET;
  description.lfOutPrecision = OUT_TT_PRECIS;
  description.lfQuality = ANTIALIASED_QUALITY;
  // Cut to LF_FACESIZE - 1 characters, so the zero-initialised name always keeps its terminating
  // zero after the copy.
  const std::wstring name = WideFromLatin1(face.substr(0, LF_FACESIZE - 1));
  name.copy(description.lfFaceName, name.size());
  HFONT font = CreateFontIndirectW(&description);
  if (!font) return false;
  // The old font is freed only once the new one exists, so a failed creation returns above with
  // the DC's font unchanged.
  if (font_) DeleteObject(font_);
  font_ = font;
  SelectObject(dc_, font_);
  return true;
}

TextSize GdiTextRenderer::Measure(std::string_view text) {
  SIZE size{};
  const std::wstring wide = WideFromLatin1(text);
  // A zero size on failure makes Rasterise return an empty mask.
  if (!dc_ || !GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &size)) return {};
  return {size.cx, size.cy};
}

TextMask GdiTextRenderer::Rasterise(std::string_view text) {
  const TextSize size = Measure(text);
  TextMask mask;
  if (size.width <= 0 || size.height <= 0) return mask;
  BITMAPINFO info = DibHeader(size.width, size.height);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return mask;
  // The earlier bitmap is put back before this one is deleted.
  HGDIOBJ previous = SelectObject(dc_, bitmap);
  // White on black: the grey level of each pixel is the text's coverage there.
  RECT all{0, 0, size.width, size.height};
  FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetBkMode(dc_, TRANSPARENT);
  SetTextColor(dc_, RGB(255, 255, 255));
  const std::wstring wide = WideFromLatin1(text);
  TextOutW(dc_, 0, 0, wide.c_str(), static_cast<int>(wide.size()));
  // Makes sure GDI has finished drawing into the section's bits before they are read below.
  GdiFlush();
  mask.width = size.width;
  mask.height = size.height;
  mask.coverage.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  for (std::size_t i = 0; i < mask.coverage.size(); ++i) {
    // Takes the second byte of each 32-bit pixel; with grey antialiasing of white text on black,
    // each colour byte holds the same level.
    mask.coverage[i] = static_cast<std::uint8_t>((pixels[i] >> 8) & 0xFF);
  }
  SelectObject(dc_, previous);
  DeleteObject(bitmap);
  return mask;
}

}  // namespace tv
