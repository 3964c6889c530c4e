#include "platform/win32/keyboard_win32.h"

namespace tv {

void StartFocusCues(HWND window) {
  // The system keeps the cues shown when its setting says so, and otherwise sets them from the
  // last input; the window's controls inherit the state, also those made later.
  SendMessageW(window, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
}

void ShowFocusCuesForKey(const MSG& message, HWND root) {
  if (!root || (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN)) return;
  WORD cues = 0;
  switch (message.wParam) {
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      cues = UISF_HIDEFOCUS;
      break;
    case VK_MENU:
      cues = UISF_HIDEFOCUS | UISF_HIDEACCEL;
      break;
    default:
      return;
  }
  // Asked first, so that a window whose cues show already is spared the broadcast to its controls.
  if ((SendMessageW(root, WM_QUERYUISTATE, 0, 0) & cues) == 0) return;
  SendMessageW(root, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, cues), 0);
}

bool PressFocusedButton(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN || !message.hwnd) return false;
  const LRESULT code = SendMessageW(message.hwnd, WM_GETDLGCODE, 0, 0);
  if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) || !IsWindowEnabled(message.hwnd)) return false;
  // What a dialog box does for its default button: the button's click, to its parent.
  SendMessageW(GetParent(message.hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(message.hwnd), BN_CLICKED),
               reinterpret_cast<LPARAM>(message.hwnd));
  return true;
}

void HandFocusBack(HWND control, HWND partner) {
  const HWND focus = GetFocus();
  if (!focus || !(focus == control || focus == partner || IsChild(control, focus))) return;
  const HWND root = GetAncestor(control, GA_ROOT);
  const HWND before = root ? GetNextDlgTabItem(root, control, TRUE) : nullptr;
  if (before && before != control && !IsChild(control, before)) SetFocus(before);
}

bool FocusMemory::Activate(HWND window, WPARAM wParam) {
  if (LOWORD(wParam) == WA_INACTIVE) {
    const HWND focus = GetFocus();
    if (focus && IsChild(window, focus)) focus_[window] = focus;
    return false;
  }
  const auto remembered = focus_.find(window);
  if (remembered == focus_.end()) return false;
  const HWND focus = remembered->second;
  if (!IsWindow(focus) || !IsChild(window, focus) || !IsWindowVisible(focus) || !IsWindowEnabled(focus)) return false;
  SetFocus(focus);
  return true;
}

}  // namespace tv
