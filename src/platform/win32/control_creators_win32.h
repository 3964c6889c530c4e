#pragma once
// Making a control's windows after its plan, one creator for each kind of control.
#include <windows.h>

#include <memory>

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

  // A visible child window of `parent` at `rect`, disabled as planned, carrying the control's
  // number unless `numbered` is false; `bound` is handed to its window procedure.
  HWND MakeWindow(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, Rect rect,
                  bool numbered = true, void* bound = nullptr) const;
};

// The control's windows and record; none on failure.
[[nodiscard]] std::unique_ptr<ControlRecord> CreateControlWindows(const ControlCreation& creation,
                                                                  const ControlPlan& plan);

}  // namespace tv
