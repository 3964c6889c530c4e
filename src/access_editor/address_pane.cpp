#include "access_editor/address_pane.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "shared/numbered.h"
#include "shared/text.h"

namespace tv {

namespace {

// The lines the scroll range is shared among: every row and the add button.
[[nodiscard]] double LineShare(int rows) { return 1000.0 / (rows + 1); }

void ShowScrollBarAt(Ui& ui, int rows) {
  const AddressScrollSettings settings = AddressScrollSettingsFor(rows);
  ui.ShowControl(kAddressScroll, true);
  ui.SetScrollPage(kAddressScroll, settings.page);
  ui.SetScrollPosition(kAddressScroll, settings.bottom);
}

}  // namespace

AddressScrollSettings AddressScrollSettingsFor(int rows) {
  return {RoundHalfToEven(LineShare(rows) * 3), RoundHalfToEven(1000 - LineShare(rows) * 3)};
}

int CountAddressRows() {
  int rows = 0;
  for (const AddressRow* row = AddressRowList.load(); row; row = row->next) ++rows;
  return rows;
}

void PlaceAddressRow(Ui& ui, const AddressRow& row, int y) {
  ui.MoveControl(row.addressField, kAddressFieldX, y);
  ui.MoveControl(row.infoButton, kInfoButtonX, y);
  ui.MoveControl(row.removeButton, kRemoveButtonX, y);
}

void LayOutAfterAddition(Ui& ui, AddressScrollState& scroll, const AddressRow& newest, int rows) {
  const int buttonTop = std::min(kAddressLineHeight * rows, 2 * kAddressLineHeight);
  ui.MoveControl(kAddAddressButton, 0, buttonTop);
  int fromBottom = 1;
  for (const AddressRow* row = &newest; row; row = row->prev, ++fromBottom) {
    PlaceAddressRow(ui, *row, buttonTop - kAddressLineHeight * fromBottom);
  }
  if (rows <= 2) {
    ui.ShowControl(kAddressScroll, false);
    ui.SetScrollPage(kAddressScroll, AddressScrollSettingsFor(rows).page);
    ui.SetScrollPosition(kAddressScroll, 0);
  } else {
    ShowScrollBarAt(ui, rows);
  }
  // The rows stand where the scroll layout would put them for the position the bar now has.
  scroll.laidOutAt = ui.ScrollPosition(kAddressScroll);
}

void LayOutAfterRemoval(Ui& ui, AddressScrollState& scroll, const AddressRow* following, int rows, int removedTop) {
  int y = removedTop;
  for (const AddressRow* row = following; row; row = row->next, y += kAddressLineHeight) {
    PlaceAddressRow(ui, *row, y);
  }
  if (rows <= 2) {
    int top = 0;
    for (const AddressRow* row = AddressRowList.load(); row; row = row->next, top += kAddressLineHeight) {
      PlaceAddressRow(ui, *row, top);
    }
    ui.MoveControl(kAddAddressButton, 0, kAddressLineHeight * rows);
    ui.ShowControl(kAddressScroll, false);
    // The hidden bar keeps its position, which the rows no longer follow.
    scroll.laidOutAt = ui.ScrollPosition(kAddressScroll);
  } else {
    ui.MoveControl(kAddAddressButton, 0, y);
    ShowScrollBarAt(ui, rows);
    // The rows closed up over the gap; the scroller brings them to the bottom position, even when
    // the bar already stood there.
    scroll.laidOutAt = AddressScrollState::kNoPosition;
  }
}

void LayOutForScroll(Ui& ui, int position, int rows) {
  // Scroll arithmetic in double precision, row tops carried in single precision: where a top comes
  // near a half, the precision decides which pixel it lands on.
  float y = static_cast<float>(-(position / 1000.0 * (rows + 1)) * kAddressLineHeight);
  for (const AddressRow* row = AddressRowList.load(); row; row = row->next) {
    PlaceAddressRow(ui, *row, RoundHalfToEven(y));
    y += static_cast<float>(kAddressLineHeight);
  }
  ui.MoveControl(kAddAddressButton, 0, RoundHalfToEven(y));
}

void BringAddressControlIntoView(Ui& ui, AddressScrollState& scroll, int control) {
  std::lock_guard guard(AddressListLock());
  // The control's line: a row's, or the add button's after the last row.
  int line = -1, rows = 0;
  for (const AddressRow* row = AddressRowList.load(); row; row = row->next, ++rows) {
    if (control == row->addressField || control == row->infoButton || control == row->removeButton) line = rows;
  }
  if (control == kAddAddressButton) line = rows;
  if (line < 0 || rows <= 2) return;
  const int top = ui.ControlTop(control);
  constexpr int kLastLineTop = 2 * kAddressLineHeight;
  if (top >= 0 && top <= kLastLineTop) return;
  // The position that shows the line first (it was above) or last (it was below) of the three;
  // rounded towards showing it whole.
  const double share = LineShare(rows);
  const double wanted = top < 0 ? std::floor(line * share) : std::ceil((line - 2) * share);
  ui.SetScrollPosition(kAddressScroll, static_cast<int>(wanted));
  const int position = ui.ScrollPosition(kAddressScroll);
  LayOutForScroll(ui, position, rows);
  scroll.laidOutAt = position;
}

void RunAddressScroller(Ui& ui, AddressScrollState& scroll, const AddressScrollerOptions& options) {
  while (!options.keepPolling || options.keepPolling()) {
    if (ui.ScrollPosition(kAddressScroll) != scroll.laidOutAt) {
      std::lock_guard guard(AddressListLock());
      // Read again under the lock: the main thread may have laid the rows out meanwhile.
      const int position = ui.ScrollPosition(kAddressScroll);
      if (position != scroll.laidOutAt) {
        LayOutForScroll(ui, position, CountAddressRows());
        scroll.laidOutAt = position;
      }
      continue;
    }
    if (options.sleep) {
      options.sleep(kAddressScrollPollPause);
    } else {
      std::this_thread::sleep_for(kAddressScrollPollPause);
    }
  }
}

}  // namespace tv
