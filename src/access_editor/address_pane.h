#pragma once
// Where the address rows and the add button stand in the address pane, and AddressScroller, the
// thread that moves them when the pane's scroll bar moves.
//
// The pane is three lines of 22 pixels high; every row is one line, and the add button is the
// line after the last row. The scroll range 1 to 1000 covers all rows and the add button, of
// which the page shows three.
#include <chrono>
#include <functional>

#include <atomic>

#include "platform/ui.h"
#include "shared/program_state.h"

namespace tv {

inline constexpr int kAddressLineHeight = 22;
// Columns of a row.
inline constexpr int kAddressFieldX = 0;
inline constexpr int kAddressFieldWidth = 130;
inline constexpr int kInfoButtonX = 130;
inline constexpr int kRemoveButtonX = 152;
inline constexpr int kRowButtonWidth = 22;

// The scroll position the rows stand at, shared by the main thread's layouts and the scroller. The
// scroller re-lays the rows when the bar's position differs from it, not from the position it saw
// last: the layouts tell it what they did, so a position that changes and changes back between two
// polls is not missed, and a position left over from a hidden bar never moves rows that stand from
// the top. Written with AddressListLock held; one for the program, made afresh by each test.
struct AddressScrollState {
  // Stands for "the rows' places match no position".
  static constexpr int kNoPosition = 0;
  std::atomic<int> laidOutAt{kNoPosition};
};

struct AddressScrollSettings {
  int page = 0;    // the page length
  int bottom = 0;  // the position that shows the last row above the add button
};
[[nodiscard]] AddressScrollSettings AddressScrollSettingsFor(int rows);

// The following need AddressListLock held. -------------------------------------------------
[[nodiscard]] int CountAddressRows();
// Moves the row's three controls to line top `y`.
void PlaceAddressRow(Ui& ui, const AddressRow& row, int y);
// After `newest` was made the bottom one of `rows` rows (it may not be linked in yet: the walk
// goes upward through prev).
void LayOutAfterAddition(Ui& ui, AddressScrollState& scroll, const AddressRow& newest, int rows);
// After a removal that left `rows` rows; `following` is the row that came after the removed one
// (null if none), `removedTop` the removed row's top.
void LayOutAfterRemoval(Ui& ui, AddressScrollState& scroll, const AddressRow* following, int rows,
                        int removedTop);
// The rows and the add button as the scroll position shows them.
void LayOutForScroll(Ui& ui, int position, int rows);
// -------------------------------------------------------------------------------------------

// The keyboard focus reached `control`: if it is a row's control or the add button and stands
// outside the pane's three lines, the pane scrolls (bar and rows at once) so that its line is the
// first of them (it was above) or the last (it was below). Anything else is left alone. Takes
// AddressListLock.
void BringAddressControlIntoView(Ui& ui, AddressScrollState& scroll, int control);

inline constexpr std::chrono::milliseconds kAddressScrollPollPause{10};

struct AddressScrollerOptions {
  // Asked before every look at the scroll position; without it the scroller never ends.
  std::function<bool()> keepPolling;
  // The pause while the position stays put; real sleeping unless a test hands in its own.
  std::function<void(std::chrono::milliseconds)> sleep;
};

// The AddressScroller thread body. It reads the scroll position without a lock; when that differs
// from the position the rows stand at (`scroll`, which the layouts above keep up to date), it takes
// AddressListLock and lays them out, which moves controls without waiting for the main thread.
// It pauses only while nothing changed, so dragging the thumb moves the rows continuously.
void RunAddressScroller(Ui& ui, AddressScrollState& scroll, const AddressScrollerOptions& options = {});

}  // namespace tv
