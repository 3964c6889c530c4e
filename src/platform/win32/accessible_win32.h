#pragma once
// What a screen reader is told about the program's windows beyond what the system's own objects
// say. A reader asks a window for its client area's object (WM_GETOBJECT); the answer is the
// system's standard object (CreateStdAccessibleObject) inside one of ours that overrides only the
// name, the role, the state and the default action, and speaks a list box's items one by one
// (Wine's standard object knows no list box items). The names are the program's: this file holds
// no text of its own.
//
// Everything here runs on the main thread: the objects live in its single-threaded COM apartment,
// so a reader's calls reach them through the main thread's message queue.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace tv {

struct AccessibleFacts {
  std::wstring name;  // empty: the standard object's
  LONG role = 0;      // a ROLE_SYSTEM_ value; 0: the standard object's
  LONG addedStates = 0;
  LONG removedStates = 0;
  std::wstring defaultAction;  // empty: the standard object's
  std::function<void()> act;   // carries the default action out
  bool listItems = false;      // a list box: its items as children, a tab between columns read as a pause
};

// Once, on the main thread before its first window: COM for the apartment the objects live in.
void StartAccessibility();

// On WM_GETOBJECT: the answer that hands a reader the client area's object with `facts` over the
// standard one; 0 for a request of another object, which the caller leaves to the system.
[[nodiscard]] LRESULT AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam,
                                      const std::shared_ptr<AccessibleFacts>& facts);

// Tells readers that the name of `window`'s client area changed.
void NotifyNameChange(HWND window);

}  // namespace tv
