#include "platform/win32/control_table_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>

#include "shared/dpi_scale.h"

namespace tv {

namespace {

// IPv4 fields give the first octet in the highest byte; the program keeps it in the lowest.
std::uint32_t FromFieldOrder(DWORD value) {
  return (value >> 24 & 0xFFu) | (value >> 8 & 0xFF00u) | (value << 8 & 0xFF0000u) | (value << 24 & 0xFF000000u);
}

// Sets a scroll bar from `info` and mirrors the position it ends at.
void SetScroll(ControlRecord& bar, const SCROLLINFO& info) {
  SetScrollInfo(bar.window, SB_CTL, &info, TRUE);
  bar.scrollPosition = GetScrollPos(bar.window, SB_CTL);
}

// Places a control's windows at its rectangle for `dpi`, size included; with the rectangle it
// stood at before at the same DPI, a window whose size that leaves as it was is only moved (as a
// row is moved at 96 DPI, where every move keeps the size), which spares it the resizing.
void Place(ControlKind kind, Rect rect, std::optional<Rect> before, ControlWindows windows, int dpi, UINT flags) {
  const ControlParts parts = PartRects(kind, rect);
  const ControlParts partsBefore = PartRects(kind, before.value_or(Rect{}));
  for (const auto& [window, part, partBefore] : {std::tuple(windows.window, parts.window, partsBefore.window),
                                                 std::tuple(windows.partner, parts.partner, partsBefore.partner)}) {
    if (!window) continue;
    const Rect shown = ScaleRect(part, dpi);
    const Rect shownBefore = ScaleRect(partBefore, dpi);
    const bool sameSize = before && shown.width == shownBefore.width && shown.height == shownBefore.height;
    SetWindowPos(window, nullptr, shown.x, shown.y, shown.width, shown.height, flags | (sameSize ? SWP_NOSIZE : 0));
  }
}

}  // namespace

ControlParts PartRects(ControlKind kind, Rect rect) {
  if (kind != ControlKind::Spin) return {rect, {}};
  const int arrows = rect.height / 2;
  return {{rect.x, rect.y, rect.width - arrows, rect.height},
          {rect.x + rect.width - arrows, rect.y, arrows, rect.height}};
}

ControlRecord* ControlTable::Find(int number) {
  auto found = records_.find(number);
  return found == records_.end() ? nullptr : found->second.get();
}

int ControlTable::FreeNumber() {
  std::lock_guard guard(lock_);
  while (records_.count(nextAutoNumber_)) ++nextAutoNumber_;
  return nextAutoNumber_++;
}

bool ControlTable::Has(int number) {
  std::lock_guard guard(lock_);
  return records_.count(number) != 0;
}

void ControlTable::Add(int number, std::unique_ptr<ControlRecord> record) {
  std::lock_guard guard(lock_);
  const HWND parent = record->parent;
  records_[number] = std::move(record);
  // A new control joins the bottom of its siblings (which keeps the tab order the creation
  // order); pictures go back below it, so that fields overlapping a label's lower edge stay whole.
  // Pictures take no focus, so this leaves the tab order alone.
  for (auto& [other, sibling] : records_) {
    if (sibling->kind == ControlKind::Picture && sibling->parent == parent) {
      SetWindowPos(sibling->window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  }
}

std::unique_ptr<ControlRecord> ControlTable::Take(int number) {
  std::lock_guard guard(lock_);
  auto found = records_.find(number);
  if (found == records_.end()) return nullptr;
  std::unique_ptr<ControlRecord> record = std::move(found->second);
  records_.erase(found);
  return record;
}

std::vector<std::unique_ptr<ControlRecord>> ControlTable::TakeAllIn(HWND parent) {
  std::lock_guard guard(lock_);
  std::vector<std::unique_ptr<ControlRecord>> taken;
  for (auto entry = records_.begin(); entry != records_.end();) {
    if (entry->second->parent == parent) {
      taken.push_back(std::move(entry->second));
      entry = records_.erase(entry);
    } else {
      ++entry;
    }
  }
  return taken;
}

bool ControlTable::IsChoiceList(int number) {
  return With(number, [](ControlRecord& record) { return record.kind == ControlKind::ChoiceList; });
}

ControlWindows ControlTable::WindowsOf(int number, std::optional<ControlKind> kind) {
  return With(number, [&](ControlRecord& record) {
    if (kind && record.kind != *kind) return ControlWindows{};
    return ControlWindows{record.window, record.partner};
  });
}

void ControlTable::FollowClick(int number) {
  // A box has already toggled itself; its mirror follows before anyone hears of the click.
  With(number, [](ControlRecord& record) {
    if (record.kind == ControlKind::CheckBox) {
      record.checked = SendMessageW(record.window, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
  });
}

void ControlTable::FollowAddressEdit(int number) {
  With(number, [](ControlRecord& record) {
    if (record.kind != ControlKind::AddressField) return;
    DWORD value = 0;
    SendMessageW(record.window, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value));
    record.address = FromFieldOrder(value);
  });
}

void ControlTable::FollowScrollRequest(HWND bar, int request) {
  if (!bar) return;
  With(GetDlgCtrlID(bar), [&](ControlRecord& record) {
    if (record.window != bar) return;
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(bar, SB_CTL, &info);
    int position = info.nPos;
    const int page = static_cast<int>(info.nPage);
    switch (request) {
      case SB_LINEUP:
        position -= 1;
        break;
      case SB_LINEDOWN:
        position += 1;
        break;
      case SB_PAGEUP:
        position -= page;
        break;
      case SB_PAGEDOWN:
        position += page;
        break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION:
        position = info.nTrackPos;
        break;
      case SB_TOP:
        position = info.nMin;
        break;
      case SB_BOTTOM:
        position = info.nMax;
        break;
      default:
        return;
    }
    SetScroll(record, SCROLLINFO{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0});
  });
}

void ControlTable::SetScrollPage(int number, int page) {
  With(number, [&](ControlRecord& record) {
    SetScroll(record, SCROLLINFO{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, static_cast<UINT>(std::max(page, 0)), 0, 0});
  });
}

void ControlTable::SetScrollPosition(int number, int position) {
  With(number, [&](ControlRecord& record) {
    SetScroll(record, SCROLLINFO{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, position, 0});
  });
}

void ControlTable::Move(int number, int x, int y) {
  With(number, [&](ControlRecord& record) {
    if (record.rect.x == x && record.rect.y == y) return;
    const Rect before = record.rect;
    record.rect.x = x;
    record.rect.y = y;
    // Asynchronous: a worker's move is carried out by the owner thread when it gets to it.
    Place(record.kind, record.rect, before, {record.window, record.partner}, dpi_,
          SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
  });
}

int ControlTable::Top(int number) {
  return With(number, [](ControlRecord& record) { return record.rect.y; });
}

void ControlTable::LayOutAgain() {
  // Copied out under the lock and placed after it: placing sends the controls messages, and a
  // control's notification would take the lock again.
  const int dpi = dpi_;
  for (const Copy& control : CopyAll()) {
    Place(control.kind, control.rect, std::nullopt, control.windows, dpi, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

std::vector<ControlTable::Copy> ControlTable::CopyAll() {
  std::lock_guard guard(lock_);
  std::vector<Copy> copies;
  for (const auto& [number, record] : records_) {
    copies.push_back({number, record->kind, record->rect, {record->window, record->partner}, record->columns});
  }
  return copies;
}

}  // namespace tv
