/*
 * Carries the program's user interface on Win32 windows. Controls are made into a table by number,
 * and most calls look a control's windows up by that number, doing nothing (or returning 0 or -1)
 * when it is missing or of another kind. Values that other threads read, such as the checked
 * state, address and scroll position, live in the control records and are reached through the
 * table's With. HandleMessage, the procedure of the program's window class, turns commands, menu
 * choices, close requests and DPI changes into UiEvents raised on the wait object, which WaitEvent
 * hands out. Initialise registers the classes and must run before any window is made.
 */
#include "platform/win32/ui_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/win32/choice_list_win32.h"
#include "platform/win32/control_creators_win32.h"
#include "platform/win32/control_hooks_win32.h"
#include "platform/win32/latin1.h"
#include "platform/win32/picture_control_win32.h"
#include "platform/win32/window_binding_win32.h"

namespace tv {

// The executable's own module, used to register the classes and load the icon.
Win32Ui::Win32Ui() : instance_(GetModuleHandleW(nullptr)) {}

Win32Ui::~Win32Ui() {
  // The windows go before the records their procedures use (the members, destroyed after this).
  while (!owned_.empty()) CloseOwnedWindow(owned_.begin()->first);
  // IsWindow skips a main window the system has already destroyed.
  if (mainWindow_ && IsWindow(mainWindow_)) DestroyWindow(mainWindow_);
}

void Win32Ui::Initialise() {
  // Registered before any control is made, so address fields, list views, up-down controls and
  // bars can be created.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES |
                                                     ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);

  WNDCLASSEXW window{};
  window.cbSize = sizeof window;
  window.lpfnWndProc = BoundWindowProc<Win32Ui, &Win32Ui::HandleMessage>;
  window.hInstance = instance_;
  window.hIcon =
      static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kIconGroup), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  // The small icon comes from the same group, at the system's small-icon size.
  window.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kIconGroup), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  window.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window.lpszClassName = kWindowClass;
  RegisterClassExW(&window);

  // Here, so the picture class exists before the first picture control.
  RegisterPictureClass(instance_);
  StartAccessibility();
}

void Win32Ui::AddSystemMenuEntry(int entry, std::string_view text) {
  HMENU menu = mainWindow_ ? GetSystemMenu(mainWindow_, FALSE) : nullptr;
  if (!menu) return;
  // One separator before the first entry only; an entry that fails to append is not remembered, so
  // WM_SYSCOMMAND never claims it.
  if (menuEntries_.empty()) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  if (AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(entry), WideFromLatin1(text).c_str())) {
    menuEntries_.push_back(entry);
  }
}

int Win32Ui::CreateControl(int window, const ControlPlan& plan) {
  HWND parent = WindowFor(window);
  if (!parent) return 0;
  // Returns 0 for no parent window, a number already in use or a failed creation, so 0 always
  // means no control was made.
  const int number = plan.number == kAutoNumber ? controls_.FreeNumber() : plan.number;
  if (controls_.Has(number)) return 0;
  const int dpi = controls_.Dpi();
  std::unique_ptr<ControlRecord> control =
      CreateControlWindows({instance_, parent, number, plan.disabled, &backdrops_, dpi}, plan);
  if (!control) return 0;
  // A column list becomes the client log's view, whose notifications reach the main window.
  if (plan.kind == ControlKind::ColumnList) clientLog_.Attach(control->window, mainWindow_);
  const auto font = reinterpret_cast<WPARAM>(font_.Current());
  // The font is set without a redraw, on the control and on its partner.
  SendMessageW(control->window, WM_SETFONT, font, FALSE);
  if (control->partner) SendMessageW(control->partner, WM_SETFONT, font, FALSE);
  if (plan.kind == ControlKind::ChoiceList) SetChoiceListColumns(control->window, control->columns, dpi);
  // For each event kind, a callback that raises that kind with this control's number; the hooks
  // call them on focus moves and activation.
  const auto raise = [this, number](EventKind kind) { return [this, number, kind] { wait_.Raise({kind, number}); }; };
  HookControl(*control, plan, {raise(EventKind::FocusMoved), raise(EventKind::Activated)},
              plan.labelFor ? controls_.WindowsOf(plan.labelFor).window : nullptr);
  // Computed before the table has the record, as ShowFocusAt requires.
  if (auto* picture = dynamic_cast<PictureControl*>(control.get())) picture->ShowFocusAt(dpi);
  controls_.Add(number, std::move(control));
  return number;
}

void Win32Ui::DestroyControl(int control) {
  // Taken out of the table first, so lookups stop finding the number before its windows go; the
  // record is freed on return, after both windows are destroyed.
  const std::unique_ptr<ControlRecord> record = controls_.Take(control);
  if (!record) return;
  HandFocusBack(record->window, record->partner);
  UnhookControl(*record);
  DestroyWindow(record->window);
  if (record->partner) DestroyWindow(record->partner);
}

void Win32Ui::EnableControl(int control, bool enabled) {
  const ControlWindows windows = controls_.WindowsOf(control);
  if (!windows.window) return;
  EnableWindow(windows.window, enabled);
  if (windows.partner) EnableWindow(windows.partner, enabled);
}

void Win32Ui::SetAccessibleName(int control, const AccessibleName& name) {
  const std::vector<HWND> renamed =
      controls_.With(control, [&name](ControlRecord& record) { return RenameControl(record, name); });
  // Name-change notifications go out after With has returned, outside the table.
  for (HWND window : renamed) NotifyNameChange(window);
}

void Win32Ui::SetText(int control, std::string_view text) {
  if (HWND window = controls_.WindowsOf(control).window) SetWindowTextW(window, WideFromLatin1(text).c_str());
}

void Win32Ui::SetListItems(int control, const std::vector<std::string>& items) {
  if (HWND list = controls_.WindowsOf(control, ControlKind::ChoiceList).window) FillChoiceList(list, items);
}

void Win32Ui::SelectListItem(int control, int index) {
  if (HWND list = controls_.WindowsOf(control, ControlKind::ChoiceList).window) ChooseInList(list, index);
}

int Win32Ui::ListSelection(int control) {
  HWND list = controls_.WindowsOf(control, ControlKind::ChoiceList).window;
  return list ? ChosenInList(list) : -1;
}

void Win32Ui::SetAddressValue(int control, std::uint32_t value) {
  HWND field = controls_.WindowsOf(control, ControlKind::AddressField).window;
  if (!field) return;
  // The low byte of `value` is the first field: 0x0100A8C0 fills the fields as 192, 168, 0 and 1.
  SendMessageW(field, IPM_SETADDRESS, 0,
               static_cast<LPARAM>(MAKEIPADDRESS(value & 0xFF, value >> 8 & 0xFF, value >> 16 & 0xFF, value >> 24)));
  // The mirror follows what the field holds now, before any worker asks.
  controls_.FollowAddressEdit(control);
}

int Win32Ui::SpinValue(int control) {
  HWND field = controls_.WindowsOf(control, ControlKind::Spin).window;
  if (!field) return 0;
  // The value is what the field shows, arrows or typing alike: its leading digits, 0 for none.
  wchar_t text[32] = {};
  GetWindowTextW(field, text, 32);
  long value = 0;
  // "42abc" gives 42, "" or "-5" gives 0. A digit is added only while the value is below
  // 100000000, so at most nine digits count and the result fits an int.
  for (const wchar_t* c = text; *c >= L'0' && *c <= L'9' && value < 100000000; ++c) value = value * 10 + (*c - L'0');
  return static_cast<int>(value);
}

void Win32Ui::SetChecked(int control, bool checked) {
  // The record's state, which IsChecked reads, changes inside With; the box gets its message after
  // With returns.
  HWND box = controls_.With(control, [&](ControlRecord& record) {
    record.checked = checked;
    return record.window;
  });
  if (box) SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32Ui::SetScrollPage(int control, int page) { controls_.SetScrollPage(control, page); }

void Win32Ui::SetScrollPosition(int control, int position) { controls_.SetScrollPosition(control, position); }

void Win32Ui::SetPicture(int control, std::shared_ptr<const Image> picture) {
  std::optional<RECT> unshown;
  HWND window = controls_.With(control, [&](ControlRecord& record) -> HWND {
    // An image button shows its picture itself and needs no invalidation, so no window is
    // returned; any other non-picture record is ignored.
    if (record.kind == ControlKind::ImageButton) {
      ShowButtonPicture(record, picture.get());
      return nullptr;
    }
    auto* shown = dynamic_cast<PictureControl*>(&record);
    if (!shown) return nullptr;
    // What changed is shown at once where it can be (a copy sends no message and waits for no
    // thread, so it may run under the table's lock).
    const std::optional<RECT> changed = shown->HandOver(std::move(picture));
    // Only a changed area that could not be copied directly is left for a paint.
    if (changed && !shown->ShowNow(*changed)) unshown = changed;
    return shown->window;
  });
  // Otherwise a paint of it is posted, without erasing; it never waits for the owner thread.
  if (window && unshown) InvalidateRect(window, &*unshown, FALSE);
}

bool Win32Ui::IsChecked(int control) {
  return controls_.With(control, [](ControlRecord& record) { return record.checked.load(); });
}

std::uint32_t Win32Ui::AddressValue(int control) {
  return controls_.With(control, [](ControlRecord& record) { return record.address.load(); });
}

int Win32Ui::ScrollPosition(int control) {
  return controls_.With(control, [](ControlRecord& record) { return record.scrollPosition.load(); });
}

void Win32Ui::MoveControl(int control, int x, int y) { controls_.Move(control, x, y); }

int Win32Ui::ControlTop(int control) { return controls_.Top(control); }

void Win32Ui::ShowControl(int control, bool shown) {
  controls_.With(control, [&](ControlRecord& record) {
    // ShowWindowAsync does not wait for the window's thread, which keeps this call short inside
    // With; SW_SHOWNA shows without activating.
    ShowWindowAsync(record.window, shown ? SW_SHOWNA : SW_HIDE);
    if (record.partner) ShowWindowAsync(record.partner, shown ? SW_SHOWNA : SW_HIDE);
  });
}

void Win32Ui::RequestEnd(int exitCode) { wait_.RequestEnd(mainWindow_, exitCode); }

void Win32Ui::EditClientLog(const std::function<void(ClientLogRows&)>& edit) { clientLog_.Edit(edit); }

// The pointer tracker goes along so that every message the wait takes passes through its Note.
UiEvent Win32Ui::WaitEvent(int timeoutMs) { return wait_.Next(timeoutMs, mainWindow_, owned_, pointer_); }

// In 96-DPI pixels, at the DPI the table lays controls out for.
PointerState Win32Ui::Pointer() { return pointer_.Read(mainWindow_, controls_.Dpi()); }

MessageAnswer Win32Ui::ShowMessage(std::string_view title, std::string_view text, MessageIcon icon,
                                   MessageButtons buttons) {
  // Without YesNo only OK is offered; any answer other than IDYES or IDNO, a failed box included,
  // counts as Ok.
  UINT flags = buttons == MessageButtons::YesNo ? MB_YESNO : MB_OK;
  switch (icon) {
    case MessageIcon::Error:
      flags |= MB_ICONERROR;
      break;
    case MessageIcon::Information:
      flags |= MB_ICONINFORMATION;
      break;
    case MessageIcon::Question:
      flags |= MB_ICONQUESTION;
      break;
    case MessageIcon::None:
      break;
  }
  const int answer = MessageBoxW(mainWindow_, WideFromLatin1(text).c_str(), WideFromLatin1(title).c_str(), flags);
  if (answer == IDYES) return MessageAnswer::Yes;
  if (answer == IDNO) return MessageAnswer::No;
  return MessageAnswer::Ok;
}

void Win32Ui::HandleCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  // The low word is the control's number, the high word its notification code.
  const int number = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // No control window: a menu or accelerator command.
  if (lParam == 0) {
    // Esc in an owned window: the dialog keys' cancel, from no control.
    if (number == IDCANCEL && OwnedNumber(window) >= 0)
      wait_.Raise({EventKind::OwnedCloseRequest, 0, 0, OwnedNumber(window)});
    return;
  }
  // A list's codes overlap a button's: its choice changing is its control event.
  if (controls_.IsChoiceList(number)) {
    // Every other list code is dropped here, so it is never mistaken for a button's click.
    if (code == LBN_SELCHANGE) wait_.Raise({EventKind::Control, number});
    return;
  }
  if (code == BN_CLICKED) {
    // A click on a button or box is what the program calls a control event.
    controls_.FollowClick(number);
    wait_.Raise({EventKind::Control, number});
  } else if (code == EN_CHANGE) {
    // Each edit notification lets the table refresh its copy of the field's value, which
    // AddressValue then reads.
    controls_.FollowAddressEdit(number);
  }
}

LRESULT Win32Ui::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      HandleCommand(window, wParam, lParam);
      return 0;
    case WM_SYSCOMMAND: {
      // The system uses the low four bits of wParam, so they are masked off; an entry number with
      // any of them set never matches.
      const int entry = static_cast<int>(wParam & 0xFFF0);
      if (window == mainWindow_ && std::find(menuEntries_.begin(), menuEntries_.end(), entry) != menuEntries_.end()) {
        wait_.Raise({EventKind::MenuEntry, entry});
        return 0;
      }
      break;
    }
    case WM_VSCROLL:
      // lParam is the scroll bar's window, the low word of wParam its scroll request.
      controls_.FollowScrollRequest(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
      return 0;
    case WM_NOTIFY:
      clientLog_.HandleNotify(lParam);
      return 0;
    // Both the posted change message and the log's timer show the pending rows, only for the main
    // window.
    case ClientLogView::kChangedMessage:
      if (window == mainWindow_) clientLog_.ShowChanges();
      return 0;
    case WM_TIMER:
      if (window == mainWindow_ && wParam == ClientLogView::kTimer) {
        clientLog_.ShowChanges();
        return 0;
      }
      break;
    case WM_CLOSE:
      // The main loop decides when the program ends, and when an owned window closes; the
      // window stays until then.
      if (window == mainWindow_) wait_.Raise({EventKind::CloseRequest, 0});
      // Independent of the check above, so an owned window also gets its own event.
      if (OwnedNumber(window) >= 0) wait_.Raise({EventKind::OwnedCloseRequest, 0, 0, OwnedNumber(window)});
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // A brush from the backdrops paints the static or button over the window's background;
      // without one, the default colours stay.
      if (HBRUSH brush =
              backdrops_.BrushBehind(window, reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam))) {
        return reinterpret_cast<LRESULT>(brush);
      }
      break;
    case WM_ERASEBKGND:
      // True when the backdrops painted the background, so the default erase is skipped.
      if (backdrops_.Erase(window, reinterpret_cast<HDC>(wParam))) return 1;
      break;
    case WM_ACTIVATE:
      // Focus memory takes activation and deactivation; when it handled them, the default
      // behaviour is skipped.
      if (focusMemory_.Activate(window, wParam)) return 0;
      break;
    case WM_GETOBJECT:
      // The pane is read by its name, not by its window text.
      if (window == pane_) {
        if (const LRESULT answer = AnswerGetObject(window, wParam, lParam, paneAccessible_)) return answer;
      }
      break;
    case WM_GETDPISCALEDSIZE:
      // Before a move to a display of another DPI: the main window's size there.
      if (window == mainWindow_) {
        *reinterpret_cast<SIZE*>(lParam) = OuterSize(clientSizes_[mainWindow_], LOWORD(wParam));
        return TRUE;
      }
      break;
    case WM_DPICHANGED:
      // The owned windows follow the main window's DPI, whichever display they are on.
      if (window == mainWindow_) ChangeDpi(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case kLayOutAgainMessage:
      // Posted to the main window when its controls are to be laid out again.
      if (window == mainWindow_) controls_.LayOutAgain();
      return 0;
    default:
      break;
  }
  // Anything not handled above, system menu commands of the system's own included, falls through
  // to the default procedure.
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tv
