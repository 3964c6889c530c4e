#pragma once
// The program's controls by number, with the mirrors of the values that workers read.
//
// Workers read and move controls while the main thread may be waiting for a lock they hold. So the
// table's lock is held only briefly and never while waiting for another thread, and box states,
// address values and scroll positions are mirrored in atomics that the main thread keeps current.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ui.h"
#include "platform/win32/accessible_win32.h"
#include "platform/win32/gdi_handles_win32.h"

namespace tv {

// The windows a control is made of, each at its place in its window in 96-DPI pixels: a spin
// field's text part and, on its right, arrows half as wide as the field is high; any other
// control's one window.
struct ControlParts {
  Rect window;
  Rect partner;
};
[[nodiscard]] ControlParts PartRects(ControlKind kind, Rect rect);

struct ControlRecord {
  ControlRecord(ControlKind kind, HWND parent, Rect rect) : kind(kind), parent(parent), rect(rect) {}
  virtual ~ControlRecord() = default;
  ControlRecord(const ControlRecord&) = delete;
  ControlRecord& operator=(const ControlRecord&) = delete;

  const ControlKind kind;
  const HWND parent;
  HWND window = nullptr;
  HWND partner = nullptr;  // a spin field's arrows
  // Where the control was last placed in its window, in 96-DPI pixels, whatever the DPI it is
  // shown at: laid out again from it for another DPI. Guarded by the table's lock.
  Rect rect;
  // A column list's or a choice list's columns, their widths in 96-DPI pixels.
  std::vector<int> columns;
  // The mirrors.
  std::atomic<bool> checked{false};
  std::atomic<std::uint32_t> address{0};
  std::atomic<int> scrollPosition{0};
  UniqueIcon icon;        // an image button's picture
  UniqueIcon iconBefore;  // and the one before, which the button may show until it has switched
  // What a screen reader is told of the control's window, and of its parts' windows in order (an
  // address field's numbers, a spin field's arrows). Main thread only.
  std::shared_ptr<AccessibleFacts> accessible = std::make_shared<AccessibleFacts>();
  std::vector<std::pair<HWND, std::shared_ptr<AccessibleFacts>>> parts;
  // The watches on the control's windows (control_hooks), which live as long as the record.
  std::vector<std::pair<HWND, std::shared_ptr<void>>> hooks;
};

// A control's windows, copied out of the table.
struct ControlWindows {
  HWND window = nullptr;
  HWND partner = nullptr;
};

class ControlTable {
 public:
  // A number for kAutoNumber: from 1000 up, never one in use.
  [[nodiscard]] int FreeNumber();
  [[nodiscard]] bool Has(int number);
  // A new control joins the table. Pictures of its window go back below it (main thread only).
  void Add(int number, std::unique_ptr<ControlRecord> record);
  // Takes the control out of the table; its windows are the caller's to destroy.
  [[nodiscard]] std::unique_ptr<ControlRecord> Take(int number);
  // Takes every control of the window `parent` out of the table, as Take does.
  [[nodiscard]] std::vector<std::unique_ptr<ControlRecord>> TakeAllIn(HWND parent);

  // Runs `use` on the control's record under the table's lock and returns its result; a
  // value-initialised result when there is no such control. `use` must not wait for another
  // thread, nor send a message that comes back as a notification (whose handling takes the lock).
  template <class Use>
  auto With(int number, Use&& use) -> std::invoke_result_t<Use, ControlRecord&> {
    std::lock_guard guard(lock_);
    ControlRecord* record = Find(number);
    if (!record) return std::invoke_result_t<Use, ControlRecord&>();
    return use(*record);
  }

  // The control's windows (only if it is of `kind`, when given; none otherwise), copied under the
  // lock so that they are sent messages after it: a message may come back as a notification
  // whose handling takes the lock.
  [[nodiscard]] ControlWindows WindowsOf(int number, std::optional<ControlKind> kind = std::nullopt);

  // The DPI the controls are shown at (the main window's); 96 until the main thread sets it.
  [[nodiscard]] int Dpi() const { return dpi_; }
  void SetDpi(int dpi) { dpi_ = dpi; }
  // Any thread: moves a control to (x, y) of its window in 96-DPI pixels, its size in them
  // unchanged; asynchronously, so that a worker never waits for the main thread.
  void Move(int number, int x, int y);
  // The top of a control in its window, in 96-DPI pixels, as last placed.
  [[nodiscard]] int Top(int number);
  // Main thread: every control is placed again at the current DPI, from the rectangle it stands
  // at now. A worker's move that is still on its way may land after it, placed for the DPI before:
  // the caller lays out again once such moves have arrived.
  void LayOutAgain();
  // Main thread: every control's kind, rectangle, windows and columns, copied out.
  struct Copy {
    int number;
    ControlKind kind;
    Rect rect;
    ControlWindows windows;
    std::vector<int> columns;
  };
  [[nodiscard]] std::vector<Copy> CopyAll();

  // The main thread, after a control changed itself or was changed: its mirror follows.
  void FollowClick(int number);
  void FollowAddressEdit(int number);
  // Whether `number` is a ChoiceList, whose notifications differ from a button's.
  [[nodiscard]] bool IsChoiceList(int number);
  // A request of a scroll bar's arrows, track or thumb (WM_VSCROLL) moves it.
  void FollowScrollRequest(HWND bar, int request);
  void SetScrollPage(int number, int page);
  void SetScrollPosition(int number, int position);

 private:
  ControlRecord* Find(int number);  // with lock_ held

  std::mutex lock_;
  std::unordered_map<int, std::unique_ptr<ControlRecord>> records_;
  std::atomic<int> dpi_{96};
  int nextAutoNumber_ = 1000;
};

}  // namespace tv
