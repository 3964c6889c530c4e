#pragma once
// Making a control's windows after its plan, one creator for each kind of control.
#include <windows.h>

#include <memory>
#include <vector>

#include "platform/ui.h"
#include "platform/win32/control_table_win32.h"

namespace tv {

class Backdrops;

// What every creator needs besides the plan.
struct ControlCreation {
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;
  int number = 0;
  bool disabled = false;
  const Backdrops* backdrops = nullptr;  // behind pictures
  int dpi = 96;                          // the DPI the control is shown at

  // A visible child window of `parent` at `rect` (in 96-DPI pixels, shown at `dpi`), disabled as
  // planned, carrying the control's number unless `numbered` is false; `bound` is handed to its
  // window procedure.
  HWND MakeWindow(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, Rect rect,
                  bool numbered = true, void* bound = nullptr) const;
};

// The control's windows and record; none on failure.
[[nodiscard]] std::unique_ptr<ControlRecord> CreateControlWindows(const ControlCreation& creation,
                                                                  const ControlPlan& plan);

// An image button shows `picture` (none for null) from now on. Any thread, without waiting for the
// main thread; the picture it showed before is kept until the next change, for a button that has
// not switched yet.
void ShowButtonPicture(ControlRecord& button, const Image* picture);

// An address field places its four parts when it is made, and never again: shown at another DPI,
// each part is carried over, each edge from the DPI `from` to `to`, and given `font`.
void CarryAddressFieldParts(HWND field, int from, int to, HFONT font);

// A column list's columns at `dpi`, given their widths in 96-DPI pixels: each column's edges are
// scaled, so that the columns still meet.
void SetColumnWidths(HWND list, const std::vector<int>& widths, int dpi);

}  // namespace tv
