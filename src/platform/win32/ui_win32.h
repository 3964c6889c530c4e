#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/ui.h"
#include "platform/win32/backdrops_win32.h"
#include "platform/win32/client_log_view_win32.h"
#include "platform/win32/control_table_win32.h"
#include "platform/win32/dpi_resources_win32.h"
#include "platform/win32/event_wait_win32.h"
#include "platform/win32/keyboard_win32.h"
#include "platform/win32/pointer_tracker_win32.h"

namespace tv {

// The windowing port on Win32 and the common controls.
//
// The program's geometry is in 96-DPI pixels; the windows are shown at the main window's DPI.
// Every rectangle and move is scaled on its way out, every position read back is brought to 96
// DPI, and each control's 96-DPI rectangle is kept, so that all can be laid out again when the
// main window moves to a display of another DPI (its windows: ui_windows_win32.cpp).
//
// Workers read and change controls while the main thread may be waiting for a lock they hold, so
// nothing a worker calls here waits for the main thread: box states, address values and scroll
// positions are mirrored in atomics that the main thread keeps current (ControlTable); moves are
// asynchronous; pictures are swapped under a small lock and repainted later (PictureControl); the
// client log is a model under its own lock that the virtual list view paints from (ClientLogView).
class Win32Ui final : public Ui {
 public:
  Win32Ui();
  // Destroys the windows it made, which would otherwise hand their messages to an object that is
  // gone (the program never gets here: its process ends first; a test that makes a Win32Ui does).
  ~Win32Ui() override;
  Win32Ui(const Win32Ui&) = delete;
  Win32Ui& operator=(const Win32Ui&) = delete;

  // A handle that also ends the event wait when signalled (the network's activity event), what
  // to call whenever a wait ended with it signalled, and what tells that the network has found
  // work already, so that the next wait only looks at the queue.
  void SetActivityEvent(void* handle, std::function<void()> seen, std::function<bool()> workFound) {
    wait_.SetActivityEvent(handle, std::move(seen), std::move(workFound));
  }

  void Initialise() override;
  bool OpenMainWindow(std::string_view title, int clientWidth, int clientHeight) override;
  void SetWindowBackdrop(int window, std::shared_ptr<const Image> image) override;
  void ShowMainWindow() override;
  bool MainWindowIsForeground() override;
  void BringMainWindowToForeground() override;
  bool OpenPane(int window, Rect rect, std::string_view text, std::string_view accessibleName) override;
  bool OpenOwnedWindow(int window, std::string_view title, int clientWidth, int clientHeight) override;
  void BringWindowToFront(int window) override;
  void CloseOwnedWindow(int window) override;
  void AddSystemMenuEntry(int entry, std::string_view text) override;

  int CreateControl(int window, const ControlPlan& plan) override;
  void DestroyControl(int control) override;
  void EnableControl(int control, bool enabled) override;
  int SpinValue(int control) override;
  void SetChecked(int control, bool checked) override;
  void SetScrollPage(int control, int page) override;
  void SetScrollPosition(int control, int position) override;
  void SetText(int control, std::string_view text) override;
  void SetListItems(int control, const std::vector<std::string>& items) override;
  void SelectListItem(int control, int index) override;
  int ListSelection(int control) override;
  void SetAddressValue(int control, std::uint32_t value) override;
  void SetAccessibleName(int control, const AccessibleName& name) override;

  void SetPicture(int control, std::shared_ptr<const Image> picture) override;
  bool IsChecked(int control) override;
  std::uint32_t AddressValue(int control) override;
  int ScrollPosition(int control) override;
  void MoveControl(int control, int x, int y) override;
  int ControlTop(int control) override;
  void ShowControl(int control, bool shown) override;
  void RequestEnd(int exitCode) override;
  void EditClientLog(const std::function<void(ClientLogRows&)>& edit) override;

  UiEvent WaitEvent(int timeoutMs) override;
  PointerState Pointer() override;
  int Dpi() override;
  MessageAnswer ShowMessage(std::string_view title, std::string_view text, MessageIcon icon,
                            MessageButtons buttons) override;

  // The procedure of the main window, the pane and the owned windows.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // Posted to the main window after a change of DPI: the controls are placed once more, after
  // the moves that workers asked for before it.
  static constexpr UINT kLayOutAgainMessage = WM_APP + 3;
  static constexpr wchar_t kWindowClass[] = L"TastovolantWindow";
  static constexpr int kIconGroup = 1;  // the program's icon

  [[nodiscard]] HWND WindowFor(int window) const;
  // The number of an owned window, -1 for any other window.
  [[nodiscard]] int OwnedNumber(HWND window) const;
  void HandleCommand(HWND window, WPARAM wParam, LPARAM lParam);
  // The outer size of the main window or an owned window for its client size (96-DPI pixels) at `dpi`.
  [[nodiscard]] SIZE OuterSize(SIZE client, int dpi) const;
  // WM_DPICHANGED of the main window: everything is laid out again for `dpi`, the main window at
  // the place the system suggests, and the program hears of it.
  void ChangeDpi(int dpi, const RECT& suggested);
  // The controls' font, the lists' columns, the address fields' parts and the windows' icons for
  // the current DPI, the controls shown at `before` until now.
  void ShowFontAndIcons(int before);

  HINSTANCE instance_ = nullptr;
  HWND mainWindow_ = nullptr;
  HWND pane_ = nullptr;
  std::shared_ptr<AccessibleFacts> paneAccessible_ = std::make_shared<AccessibleFacts>();
  // Main thread only: the owned windows, and the client sizes and the pane's rectangle in 96-DPI
  // pixels as the program asked for them.
  std::map<int, HWND> owned_;
  std::map<HWND, SIZE> clientSizes_;
  Rect paneRect_;
  std::vector<int> menuEntries_;  // the program's entries of the main window's system menu
  ControlFont font_;              // main thread only
  WindowIcons icons_;             // main thread only; none at the system's DPI (the class's are right)
  Backdrops backdrops_;           // main thread only
  ControlTable controls_;
  ClientLogView clientLog_;
  EventWait wait_;
  PointerTracker pointer_;   // main thread only
  FocusMemory focusMemory_;  // main thread only
};

}  // namespace tv
