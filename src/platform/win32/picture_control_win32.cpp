#include "platform/win32/picture_control_win32.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/win32/accessible_win32.h"
#include "platform/win32/backdrops_win32.h"
#include "platform/win32/bitmaps_win32.h"
#include "platform/win32/window_binding_win32.h"
#include "shared/dpi_scale.h"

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

std::optional<RECT> PictureControl::HandOver(std::shared_ptr<const Image> picture) {
  std::shared_ptr<const Image> before;
  {
    std::lock_guard guard(lock_);
    before = std::exchange(picture_, picture);
  }
  // Both pictures stay as they are (they are shared and never changed), so they are compared
  // outside the lock.
  if (!before || !picture || before->Empty() || picture->Empty() || before->Width() != picture->Width() ||
      before->Height() != picture->Height()) {
    RECT all{};
    GetClientRect(window, &all);
    return all;
  }
  if (before == picture) return std::nullopt;
  const Rect changed = ChangedArea(*before, *picture);
  if (changed.Empty()) return std::nullopt;
  return RECT{changed.x, changed.y, changed.x + changed.width, changed.y + changed.height};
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
    case WM_GETOBJECT:
      if (const LRESULT answer = AnswerGetObject(window, wParam, lParam, accessible)) return answer;
      return DefWindowProcW(window, message, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool PictureControl::ShowNow(const RECT& area) {
  // A label is painted with its box's focus outline, which a copy would leave out.
  if (box_) return false;
  RECT client;
  if (!GetClientRect(window, &client)) return false;
  std::lock_guard guard(lock_);
  if (!picture_ || picture_->Width() != client.right || picture_->Height() != client.bottom) return false;
  HDC dc = GetDC(window);
  if (!dc) return false;
  const bool shown = CopyOpaque(dc, picture_.get(), area, client.right, client.bottom);
  ReleaseDC(window, dc);
  return shown;
}

bool PictureControl::CopyOpaque(HDC dc, const Image* image, RECT area, int width, int height) {
  if (!image || image->Width() != width || image->Height() != height) return false;
  const int left = std::clamp<int>(area.left, 0, width), top = std::clamp<int>(area.top, 0, height);
  const int right = std::clamp<int>(area.right, left, width), bottom = std::clamp<int>(area.bottom, top, height);
  if (right == left || bottom == top) return true;
  bits_.clear();
  bits_.reserve(static_cast<std::size_t>(right - left) * static_cast<std::size_t>(bottom - top));
  for (int row = top; row < bottom; ++row) {
    for (int column = left; column < right; ++column) {
      const Rgba p = image->At(column, row);
      if (p.a != 255) return false;
      bits_.push_back(Bgra(p));
    }
  }
  BITMAPINFO info = DibHeader(right - left, bottom - top);
  SetDIBitsToDevice(dc, left, top, static_cast<DWORD>(right - left), static_cast<DWORD>(bottom - top), 0, 0, 0,
                    static_cast<UINT>(bottom - top), bits_.data(), &info, DIB_RGB_COLORS);
  return true;
}

void PictureControl::Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT area;
  GetClientRect(window, &area);
  const int width = area.right, height = area.bottom;
  std::lock_guard guard(lock_);
  // Only the part that needs it is painted. An opaque picture that fills the control is shown as
  // it is (the status view): nothing of the background would show through it.
  if (width <= 0 || height <= 0 || CopyOpaque(dc, picture_.get(), paint.rcPaint, width, height)) {
    PaintFocusOutline(dc);
    EndPaint(window, &paint);
    return;
  }
  // The window background under the control, then the picture over it, shown in one copy: no
  // flicker, and the picture's alpha is honoured.
  Image canvas(width, height);
  if (const Backdrop* backdrop = backdrops_->For(parent); backdrop && backdrop->image) {
    const Image& tile = *backdrop->image;
    // The backdrop is tiled in the parent's pixels, from its corner.
    RECT placed{};
    GetWindowRect(window, &placed);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&placed), 2);
    const int left = placed.left, top = placed.top;
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        canvas.At(column, row) = tile.At(((left + column) % tile.Width() + tile.Width()) % tile.Width(),
                                         ((top + row) % tile.Height() + tile.Height()) % tile.Height());
      }
    }
  }
  if (picture_) DrawBlended(canvas, *picture_, 0, 0);
  (void)CopyOpaque(dc, &canvas, paint.rcPaint, width, height);
  PaintFocusOutline(dc);
  EndPaint(window, &paint);
}

void PictureControl::ShowFocusAt(int dpi) {
  const Rect control = ScaleRect(rect, dpi);
  const Rect area =
      ScaleRect({rect.x + focusArea96_.x, rect.y + focusArea96_.y, focusArea96_.width, focusArea96_.height}, dpi);
  focusArea_ = {area.x - control.x, area.y - control.y, area.x - control.x + area.width,
                area.y - control.y + area.height};
}

void PictureControl::PaintFocusOutline(HDC dc) const {
  if (!box_ || GetFocus() != box_) return;
  if (SendMessageW(box_, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) return;
  // Drawn over what was just painted, which the paint's clipping keeps it to: the dots never add up.
  DrawFocusRect(dc, &focusArea_);
}

std::unique_ptr<ControlRecord> CreatePictureControl(const ControlCreation& creation, const ControlPlan& plan) {
  // The picture is made for the DPI it is shown at; in the program's 96-DPI pixels it is smaller.
  Rect rect = plan.rect;
  if (plan.picture && !plan.picture->Empty()) {
    rect.width = UnscaleForDpi(plan.picture->Width(), creation.dpi);
    rect.height = UnscaleForDpi(plan.picture->Height(), creation.dpi);
  }
  auto picture = std::make_unique<PictureControl>(creation.parent, rect, creation.backdrops, plan.picture);
  picture->window = creation.MakeWindow(0, kPictureClass, L"", 0, rect, true, picture.get());
  if (!picture->window) return nullptr;
  return picture;
}

}  // namespace tv
