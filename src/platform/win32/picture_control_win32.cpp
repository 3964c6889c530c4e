#include "platform/win32/picture_control_win32.h"

#include <cstdint>
#include <vector>

#include "platform/win32/backdrops_win32.h"
#include "platform/win32/bitmaps_win32.h"
#include "platform/win32/window_binding_win32.h"

namespace tv {

namespace {

constexpr wchar_t kPictureClass[] = L"TastovolantPicture";

}  // namespace

void RegisterPictureClass(HINSTANCE instance) {
  WNDCLASSEXW picture{};
  picture.cbSize = sizeof picture;
  picture.lpfnWndProc = BoundWindowProc<PictureControl, &PictureControl::HandleMessage>;
  picture.hInstance = instance;
  picture.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  picture.lpszClassName = kPictureClass;
  RegisterClassExW(&picture);
}

PictureControl::PictureControl(HWND parent, Rect rect, const Backdrops* backdrops, std::shared_ptr<const Image> picture)
    : ControlRecord(ControlKind::Picture, parent, rect), backdrops_(backdrops), picture_(std::move(picture)) {}

void PictureControl::HandOver(std::shared_ptr<const Image> picture) {
  std::lock_guard guard(lock_);
  picture_ = std::move(picture);
}

LRESULT PictureControl::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCHITTEST:
      // Pictures take no mouse input of their own: presses and releases go to the window behind,
      // where the program sees them as releases over its background.
      return HTTRANSPARENT;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(window);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void PictureControl::Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT area;
  GetClientRect(window, &area);
  const int width = area.right, height = area.bottom;
  std::shared_ptr<const Image> image;
  {
    std::lock_guard guard(lock_);
    image = picture_;
  }
  std::vector<std::uint32_t> bits;
  // An opaque picture that fills the control is shown as it is (the status view, a hundred
  // times a second): nothing of the background would show through it.
  if (image && image->Width() == width && image->Height() == height) {
    bits.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (Rgba p : image->Pixels()) {
      if (p.a != 255) break;
      bits.push_back(Bgra(p));
    }
    if (bits.size() != image->Pixels().size()) bits.clear();
  }
  if (width > 0 && height > 0 && bits.empty()) {
    // The window background under the control, then the picture over it, shown in one copy: no
    // flicker, and the picture's alpha is honoured.
    Image canvas(width, height);
    if (const Backdrop* backdrop = backdrops_->For(parent); backdrop && backdrop->image) {
      const Image& tile = *backdrop->image;
      const int left = x, top = y;
      for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
          canvas.At(column, row) = tile.At(((left + column) % tile.Width() + tile.Width()) % tile.Width(),
                                           ((top + row) % tile.Height() + tile.Height()) % tile.Height());
        }
      }
    }
    if (image) DrawBlended(canvas, *image, 0, 0);
    bits.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (Rgba p : canvas.Pixels()) bits.push_back(Bgra(p));
  }
  if (!bits.empty()) {
    BITMAPINFO info = DibHeader(width, height);
    SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                      static_cast<UINT>(height), bits.data(), &info, DIB_RGB_COLORS);
  }
  EndPaint(window, &paint);
}

std::unique_ptr<ControlRecord> CreatePictureControl(const ControlCreation& creation, const ControlPlan& plan) {
  Rect rect = plan.rect;
  if (plan.picture && !plan.picture->Empty()) {
    rect.width = plan.picture->Width();
    rect.height = plan.picture->Height();
  }
  auto picture = std::make_unique<PictureControl>(creation.parent, plan.rect, creation.backdrops, plan.picture);
  picture->window = creation.MakeWindow(0, kPictureClass, L"", 0, rect, true, picture.get());
  if (!picture->window) return nullptr;
  return picture;
}

}  // namespace tv
