#pragma once
// Owners of GDI objects and icons: each handle is released once, by whoever holds it last.
#include <windows.h>

#include <memory>
#include <type_traits>

namespace tv {

struct GdiObjectRelease {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct IconRelease {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};

using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectRelease>;
using UniqueBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectRelease>;
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectRelease>;
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconRelease>;

}  // namespace tv
