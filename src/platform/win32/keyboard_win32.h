#pragma once
// The keyboard in the program's windows, beyond what the dialog keys do: Enter presses the focused
// push button, focus cues follow Windows' rule, the focus comes back to the control that had it
// when a window is activated again, and a control that is destroyed with the focus hands it to the
// one before it. Main thread only.
#include <windows.h>

#include <map>

namespace tv {

// A new top-level window: its focus cues as Windows decides from the last input (hidden after the
// mouse, shown after the keyboard, always shown when the user set the system so).
void StartFocusCues(HWND window);

// Before a key message of `root` (a top-level window of the program) is handled: a key that moves
// the focus shows the cues there for good.
void ShowFocusCuesForKey(const MSG& message, HWND root);

// For a key message: Enter on a focused push button presses it, as in a dialog box. True when it
// did; the message is then handled.
[[nodiscard]] bool PressFocusedButton(const MSG& message);

// Before a control's window is destroyed: if it or one of its parts has the focus, the focus moves
// to the tab stop before it, so that it stays in the window and near where it was.
void HandFocusBack(HWND control, HWND partner);

// The control that last had the focus in each top-level window.
class FocusMemory {
 public:
  // On the window's WM_ACTIVATE: remembers the focus when the window is deactivated; gives it back
  // when the window is activated. True when it did so (the message is then handled).
  bool Activate(HWND window, WPARAM wParam);
  void Forget(HWND window) { focus_.erase(window); }

 private:
  std::map<HWND, HWND> focus_;
};

}  // namespace tv
