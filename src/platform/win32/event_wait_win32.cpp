#include "platform/win32/event_wait_win32.h"

#include "platform/win32/keyboard_win32.h"

namespace tv {

namespace {

// Posted to the main window by RequestEnd from any thread.
constexpr UINT kEndMessage = WM_APP + 1;

}  // namespace

void EventWait::RequestEnd(HWND mainWindow, int exitCode) {
  endExitCode_ = exitCode;
  endRequested_ = true;
  if (mainWindow) PostMessageW(mainWindow, kEndMessage, 0, 0);
}

UiEvent EventWait::Next(int timeoutMs, HWND mainWindow, const std::map<int, HWND>& ownedWindows,
                        PointerTracker& pointer) {
  if (endRequested_) return {EventKind::EndRequest, 0, endExitCode_};
  // Events raised by messages that other threads or programs sent (they are handled inside the
  // peek itself) wait here for their turn, as do further events of one dispatch.
  if (!pending_.empty()) return TakePending();
  // Network activity ends the wait too, so the server is polled at once rather than on the next
  // tick. Each call here is a round trip through the Wine server, so a pass makes as few as it
  // can: a wait that ends by its time costs that one call; while the network has found work
  // already there is nothing to wait for; and when the network ended the wait, or nothing was
  // waited for, the queue is looked at only if a millisecond has passed since the last look.
  const DWORD count = activity_ ? 1 : 0;
  const DWORD input = WAIT_OBJECT_0 + count;
  DWORD waited = WAIT_OBJECT_0;
  if (!workFound_ || !workFound_()) {
    waited = MsgWaitForMultipleObjectsEx(count, activity_ ? &activity_ : nullptr, static_cast<DWORD>(timeoutMs),
                                         QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // The event comes before the queue, so a wait that ended for input or by its time saw it unsignalled.
    if (activitySeen_ && waited != WAIT_TIMEOUT && waited != input) activitySeen_();
  }
  const auto now = std::chrono::steady_clock::now();
  const bool lookAtQueue =
      waited == input || (waited != WAIT_TIMEOUT && now - queueLookedAt_ >= std::chrono::milliseconds(1));
  MSG message;
  if (lookAtQueue) queueLookedAt_ = now;
  if (!lookAtQueue || !PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    return pending_.empty() ? UiEvent{} : TakePending();
  }
  pointer.Note(message, mainWindow);
  if (message.message == WM_QUIT) return {EventKind::CloseRequest, 0};
  if (message.message == kEndMessage || endRequested_) return {EventKind::EndRequest, 0, endExitCode_};
  // Tab, Esc and the like work in whichever of the program's windows the key is for, and a
  // release says which window it was over. Only those messages are asked their window, to spare
  // the others the call; they go to the main window's dialog handling as they always have.
  const UINT kind = message.message;
  const bool keyOrRelease = (kind >= WM_KEYFIRST && kind <= WM_KEYLAST) || kind == WM_LBUTTONUP;
  const HWND root = keyOrRelease && message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  const HWND dialog = root ? root : mainWindow;
  ShowFocusCuesForKey(message, dialog);
  if (!PressFocusedButton(message) && (!dialog || !IsDialogMessageW(dialog, &message))) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (!pending_.empty()) return TakePending();
  if (message.message == WM_LBUTTONUP) {
    int window = kMainWindow;
    for (const auto& [number, owned] : ownedWindows) {
      if (owned == root) window = number;
    }
    return {EventKind::LeftButtonUp, 0, 0, window};
  }
  return {EventKind::Other, 0};
}

UiEvent EventWait::TakePending() {
  const UiEvent event = pending_.front();
  pending_.pop_front();
  return event;
}

}  // namespace tv
