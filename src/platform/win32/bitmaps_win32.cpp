/*
 * Converts the program's RGBA images into 32-bit top-down DIB sections by repacking each pixel
 * with Bgra. Icons are built from such a section together with a monochrome mask whose bits are
 * all zero.
 */
#include "platform/win32/bitmaps_win32.h"

#include <vector>

namespace tv {

BITMAPINFO DibHeader(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

UniqueBitmap DibFromImage(const Image& image) {
  BITMAPINFO info = DibHeader(image.Width(), image.Height());
  void* bits = nullptr;
  UniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap) return nullptr;
  auto* out = static_cast<std::uint32_t*>(bits);
  // Pixels are copied in order with no padding between rows, which works because a 32-bit row is
  // always a multiple of four bytes.
  for (Rgba p : image.Pixels()) *out++ = Bgra(p);
  return bitmap;
}

UniqueIcon IconFromImage(const Image& image) {
  UniqueBitmap colour = DibFromImage(image);
  if (!colour) return nullptr;
  // Monochrome rows are padded to 16 bits: a width of 20 gives (20 + 15) / 16 * 2 = 4 bytes a row.
  std::vector<std::uint8_t> maskBits(static_cast<std::size_t>((image.Width() + 15) / 16 * 2 * image.Height()), 0);
  UniqueBitmap mask(CreateBitmap(image.Width(), image.Height(), 1, 1, maskBits.data()));
  ICONINFO info{TRUE, 0, 0, mask.get(), colour.get()};
  // The icon holds copies of both bitmaps; ours are released on return.
  return UniqueIcon(CreateIconIndirect(&info));
}

}  // namespace tv
