#pragma once
// The main loop's wait: for the next message of the program's queue or for network activity,
// with a time-out, and the program's events that handling a message raised.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>

#include "platform/ui.h"
#include "platform/win32/pointer_tracker_win32.h"

namespace tv {

class EventWait {
 public:
  // A handle that also ends the wait when signalled (the network's activity event), what to call
  // whenever a wait ended with it signalled, and what tells that the network has found work
  // already, so that the next wait only looks at the queue.
  void SetActivityEvent(HANDLE handle, std::function<void()> seen, std::function<bool()> workFound) {
    activity_ = handle;
    activitySeen_ = std::move(seen);
    workFound_ = std::move(workFound);
  }

  // Main thread, while a message is handled: an event for a later Next to hand out, oldest first.
  void Raise(UiEvent event) { pending_.push_back(event); }

  // Any thread: from now on Next hands out EndRequest, and a wait under way ends.
  void RequestEnd(HWND mainWindow, int exitCode);

  // Main thread: waits at most `timeoutMs` for the next message and handles it (dialog keys of
  // the main window and of the owned windows, by number, included).
  [[nodiscard]] UiEvent Next(int timeoutMs, HWND mainWindow, const std::map<int, HWND>& ownedWindows,
                             PointerTracker& pointer);

 private:
  UiEvent TakePending();

  HANDLE activity_ = nullptr;
  std::function<void()> activitySeen_;
  std::function<bool()> workFound_;
  std::chrono::steady_clock::time_point queueLookedAt_{};  // the last PeekMessage
  std::deque<UiEvent> pending_;
  std::atomic<bool> endRequested_{false};
  std::atomic<int> endExitCode_{0};
};

}  // namespace tv
