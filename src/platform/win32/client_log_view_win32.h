#pragma once
// The client log: its rows under their own lock, and the virtual list view that paints from them.
// Workers change the rows and post a note to the main window; the main thread then repaints only
// the rows that changed, at most every kPaintInterval milliseconds.
#include <windows.h>

#include <cstddef>
#include <functional>
#include <mutex>

#include "platform/ui.h"

namespace tv {

class ClientLogView {
 public:
  // Posted to the main window when the rows changed and no such message is on its way yet.
  static constexpr UINT kChangedMessage = WM_APP + 2;
  // The main window's timer that shows changes which came too soon after the last ones.
  static constexpr UINT_PTR kTimer = 1;

  // Main thread: the list view that shows the rows from now on, and the main window.
  void Attach(HWND list, HWND mainWindow) {
    list_ = list;
    mainWindow_ = mainWindow;
  }

  // Any thread, never waiting for the main thread: runs `edit` on the rows under their lock.
  void Edit(const std::function<void(ClientLogRows&)>& edit);

  // Main thread, on kChangedMessage and kTimer: the list view learns of the changes.
  void ShowChanges();

  // Main thread, on the main window's WM_NOTIFY: a cell's text for the list view.
  void HandleNotify(LPARAM lParam);

 private:
  HWND list_ = nullptr;
  HWND mainWindow_ = nullptr;

  std::mutex lock_;  // guards rows_ and what the list view has not been shown of them
  ClientLogRows rows_;
  bool changesPosted_ = false;
  std::size_t firstChanged_ = 0, lastChanged_ = 0;

  // Main thread only: the rows the list view knows of, and when it last painted changes.
  std::size_t rowsShown_ = 0;
  ULONGLONG shownAt_ = 0;
};

}  // namespace tv
