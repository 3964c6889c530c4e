#include "platform/win32/ui_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/win32/bitmaps_win32.h"
#include "platform/win32/choice_list_win32.h"
#include "platform/win32/control_creators_win32.h"
#include "platform/win32/control_hooks_win32.h"
#include "platform/win32/latin1.h"
#include "platform/win32/picture_control_win32.h"
#include "platform/win32/window_binding_win32.h"

namespace tv {

namespace {

constexpr wchar_t kWindowClass[] = L"TastovolantWindow";
constexpr int kIconGroup = 1;

}  // namespace

Win32Ui::Win32Ui() : instance_(GetModuleHandleW(nullptr)) {}

void Win32Ui::Initialise() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_INTERNET_CLASSES |
                                                     ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);

  WNDCLASSEXW window{};
  window.cbSize = sizeof window;
  window.lpfnWndProc = BoundWindowProc<Win32Ui, &Win32Ui::HandleMessage>;
  window.hInstance = instance_;
  window.hIcon =
      static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kIconGroup), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  window.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kIconGroup), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  window.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window.lpszClassName = kWindowClass;
  RegisterClassExW(&window);

  RegisterPictureClass(instance_);
  StartAccessibility();

  controlFont_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

bool Win32Ui::OpenMainWindow(std::string_view title, int clientWidth, int clientHeight) {
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
  RECT outer{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&outer, kStyle, FALSE, kExStyle);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const int width = std::min<int>(outer.right - outer.left, screenWidth);
  const int height = std::min<int>(outer.bottom - outer.top, screenHeight);
  mainWindow_ =
      CreateWindowExW(kExStyle, kWindowClass, WideFromLatin1(title).c_str(), kStyle, (screenWidth - width) / 2,
                      (screenHeight - height) / 2, width, height, nullptr, nullptr, instance_, this);
  if (mainWindow_) StartFocusCues(mainWindow_);
  return mainWindow_ != nullptr;
}

bool Win32Ui::OpenPane(int window, Rect rect, std::string_view text, std::string_view accessibleName) {
  if (window != kAddressListPane || !mainWindow_) return false;
  paneAccessible_->name = WideFromLatin1(accessibleName);
  pane_ = CreateWindowExW(WS_EX_CONTROLPARENT, kWindowClass, WideFromLatin1(text).c_str(),
                          WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, rect.x, rect.y, rect.width,
                          rect.height, mainWindow_, nullptr, instance_, this);
  return pane_ != nullptr;
}

HWND Win32Ui::WindowFor(int window) const {
  if (window == kMainWindow) return mainWindow_;
  if (window == kAddressListPane) return pane_;
  const auto owned = owned_.find(window);
  return owned == owned_.end() ? nullptr : owned->second;
}

int Win32Ui::OwnedNumber(HWND window) const {
  for (const auto& [number, owned] : owned_) {
    if (owned == window) return number;
  }
  return -1;
}

namespace {

// Beside the main window, right of it or else left of it, where the work area has room; centred
// in the work area otherwise. Level with the main window's top as far as the work area allows.
POINT PlaceBeside(HWND mainWindow, int width, int height) {
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT main{};
  GetWindowRect(mainWindow, &main);
  POINT place{work.left + (work.right - work.left - width) / 2, main.top};
  if (main.right + width <= work.right) {
    place.x = main.right;
  } else if (main.left - width >= work.left) {
    place.x = main.left - width;
  }
  place.y = std::max<LONG>(work.top, std::min<LONG>(place.y, work.bottom - height));
  return place;
}

}  // namespace

bool Win32Ui::OpenOwnedWindow(int window, std::string_view title, int clientWidth, int clientHeight) {
  if (!mainWindow_ || WindowFor(window)) return false;
  constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
  RECT outer{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&outer, kStyle, FALSE, kExStyle);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  const POINT place = PlaceBeside(mainWindow_, width, height);
  // A top-level window whose parent is given is owned by it: above it, and gone with it.
  HWND handle = CreateWindowExW(kExStyle, kWindowClass, WideFromLatin1(title).c_str(), kStyle, place.x, place.y, width,
                                height, mainWindow_, nullptr, instance_, this);
  if (!handle) return false;
  StartFocusCues(handle);
  owned_[window] = handle;
  return true;
}

void Win32Ui::BringWindowToFront(int window) {
  const auto owned = owned_.find(window);
  if (owned == owned_.end()) return;
  ShowWindow(owned->second, SW_SHOWNORMAL);
  SetForegroundWindow(owned->second);
}

void Win32Ui::CloseOwnedWindow(int window) {
  const auto owned = owned_.find(window);
  if (owned == owned_.end()) return;
  const HWND handle = owned->second;
  owned_.erase(owned);
  // Out of the table first, so that nobody finds them; the records go last, after their windows
  // (a picture's window uses its record until its final message).
  const std::vector<std::unique_ptr<ControlRecord>> records = controls_.TakeAllIn(handle);
  backdrops_.Forget(handle);
  focusMemory_.Forget(handle);
  DestroyWindow(handle);
}

void Win32Ui::AddSystemMenuEntry(int entry, std::string_view text) {
  HMENU menu = mainWindow_ ? GetSystemMenu(mainWindow_, FALSE) : nullptr;
  if (!menu) return;
  if (menuEntries_.empty()) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  if (AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(entry), WideFromLatin1(text).c_str())) {
    menuEntries_.push_back(entry);
  }
}

void Win32Ui::SetWindowBackdrop(int window, std::shared_ptr<const Image> image) {
  HWND target = WindowFor(window);
  if (target && backdrops_.Set(target, std::move(image))) InvalidateRect(target, nullptr, TRUE);
}

void Win32Ui::ShowMainWindow() {
  ShowWindow(mainWindow_, SW_SHOWNORMAL);
  UpdateWindow(mainWindow_);
}

bool Win32Ui::MainWindowIsForeground() { return mainWindow_ && GetForegroundWindow() == mainWindow_; }

void Win32Ui::BringMainWindowToForeground() { SetForegroundWindow(mainWindow_); }

int Win32Ui::CreateControl(int window, const ControlPlan& plan) {
  HWND parent = WindowFor(window);
  if (!parent) return 0;
  const int number = plan.number == kAutoNumber ? controls_.FreeNumber() : plan.number;
  if (controls_.Has(number)) return 0;
  std::unique_ptr<ControlRecord> control =
      CreateControlWindows({instance_, parent, number, plan.disabled, &backdrops_}, plan);
  if (!control) return 0;
  if (plan.kind == ControlKind::ColumnList) clientLog_.Attach(control->window, mainWindow_);
  SendMessageW(control->window, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont_), FALSE);
  if (control->partner) SendMessageW(control->partner, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont_), FALSE);
  if (plan.kind == ControlKind::ChoiceList) SetChoiceListColumns(control->window, plan.columns);
  const auto raise = [this, number](EventKind kind) { return [this, number, kind] { wait_.Raise({kind, number}); }; };
  HookControl(*control, plan, {raise(EventKind::FocusMoved), raise(EventKind::Activated)},
              plan.labelFor ? controls_.WindowsOf(plan.labelFor).window : nullptr);
  controls_.Add(number, std::move(control));
  return number;
}

void Win32Ui::DestroyControl(int control) {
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
  for (const wchar_t* c = text; *c >= L'0' && *c <= L'9' && value < 100000000; ++c) value = value * 10 + (*c - L'0');
  return static_cast<int>(value);
}

void Win32Ui::SetChecked(int control, bool checked) {
  HWND box = controls_.With(control, [&](ControlRecord& record) {
    record.checked = checked;
    return record.window;
  });
  if (box) SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32Ui::SetScrollPage(int control, int page) { controls_.SetScrollPage(control, page); }

void Win32Ui::SetScrollPosition(int control, int position) { controls_.SetScrollPosition(control, position); }

void Win32Ui::SetPicture(int control, std::shared_ptr<const Image> picture) {
  if (controls_.WindowsOf(control, ControlKind::ImageButton).window) {
    SetButtonPicture(control, picture.get());
    return;
  }
  std::optional<RECT> unshown;
  HWND window = controls_.With(control, [&](ControlRecord& record) -> HWND {
    auto* shown = dynamic_cast<PictureControl*>(&record);
    if (!shown) return nullptr;
    // What changed is shown at once where it can be (a copy sends no message and waits for no
    // thread, so it may run under the table's lock).
    const std::optional<RECT> changed = shown->HandOver(std::move(picture));
    if (changed && !shown->ShowNow(*changed)) unshown = changed;
    return shown->window;
  });
  // Otherwise a paint of it is posted, without erasing; it never waits for the owner thread.
  if (window && unshown) InvalidateRect(window, &*unshown, FALSE);
}

void Win32Ui::SetButtonPicture(int control, const Image* picture) {
  UniqueIcon icon = picture && !picture->Empty() ? IconFromImage(*picture) : UniqueIcon{};
  const HICON shown = icon.get();
  // The button keeps its old icon until it has been handed the new one.
  UniqueIcon old;
  const HWND button = controls_.With(control, [&](ControlRecord& record) {
    old = std::exchange(record.icon, std::move(icon));
    return record.window;
  });
  if (button) SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(shown));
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

void Win32Ui::MoveControl(int control, int x, int y) {
  controls_.With(control, [&](ControlRecord& record) {
    if (record.x == x && record.y == y) return;
    record.x = x;
    record.y = y;
    // Asynchronous: a worker's move is carried out by the owner thread when it gets to it.
    constexpr UINT kFlags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS;
    SetWindowPos(record.window, nullptr, x, y, 0, 0, kFlags);
  });
}

int Win32Ui::ControlTop(int control) {
  return controls_.With(control, [](ControlRecord& record) { return record.y.load(); });
}

void Win32Ui::ShowControl(int control, bool shown) {
  controls_.With(control, [&](ControlRecord& record) {
    ShowWindowAsync(record.window, shown ? SW_SHOWNA : SW_HIDE);
    if (record.partner) ShowWindowAsync(record.partner, shown ? SW_SHOWNA : SW_HIDE);
  });
}

void Win32Ui::RequestEnd(int exitCode) { wait_.RequestEnd(mainWindow_, exitCode); }

void Win32Ui::EditClientLog(const std::function<void(ClientLogRows&)>& edit) { clientLog_.Edit(edit); }

// The program declares no awareness of the display's DPI yet: the system scales it as a whole.
int Win32Ui::Dpi() { return 96; }

UiEvent Win32Ui::WaitEvent(int timeoutMs) { return wait_.Next(timeoutMs, mainWindow_, owned_, pointer_); }

PointerState Win32Ui::Pointer() { return pointer_.Read(mainWindow_); }

MessageAnswer Win32Ui::ShowMessage(std::string_view title, std::string_view text, MessageIcon icon,
                                   MessageButtons buttons) {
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
  const int number = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (lParam == 0) {
    // Esc in an owned window: the dialog keys' cancel, from no control.
    if (number == IDCANCEL && OwnedNumber(window) >= 0)
      wait_.Raise({EventKind::OwnedCloseRequest, 0, 0, OwnedNumber(window)});
    return;
  }
  // A list's codes overlap a button's: its choice changing is its control event.
  if (controls_.IsChoiceList(number)) {
    if (code == LBN_SELCHANGE) wait_.Raise({EventKind::Control, number});
    return;
  }
  if (code == BN_CLICKED) {
    // A click on a button or box is what the program calls a control event.
    controls_.FollowClick(number);
    wait_.Raise({EventKind::Control, number});
  } else if (code == EN_CHANGE) {
    controls_.FollowAddressEdit(number);
  }
}

LRESULT Win32Ui::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      HandleCommand(window, wParam, lParam);
      return 0;
    case WM_SYSCOMMAND: {
      const int entry = static_cast<int>(wParam & 0xFFF0);
      if (window == mainWindow_ && std::find(menuEntries_.begin(), menuEntries_.end(), entry) != menuEntries_.end()) {
        wait_.Raise({EventKind::MenuEntry, entry});
        return 0;
      }
      break;
    }
    case WM_VSCROLL:
      controls_.FollowScrollRequest(reinterpret_cast<HWND>(lParam), LOWORD(wParam));
      return 0;
    case WM_NOTIFY:
      clientLog_.HandleNotify(lParam);
      return 0;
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
      if (OwnedNumber(window) >= 0) wait_.Raise({EventKind::OwnedCloseRequest, 0, 0, OwnedNumber(window)});
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (HBRUSH brush =
              backdrops_.BrushBehind(window, reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam))) {
        return reinterpret_cast<LRESULT>(brush);
      }
      break;
    case WM_ERASEBKGND:
      if (backdrops_.Erase(window, reinterpret_cast<HDC>(wParam))) return 1;
      break;
    case WM_ACTIVATE:
      if (focusMemory_.Activate(window, wParam)) return 0;
      break;
    case WM_GETOBJECT:
      // The pane is read by its name, not by its window text.
      if (window == pane_) {
        if (const LRESULT answer = AnswerGetObject(window, wParam, lParam, paneAccessible_)) return answer;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace tv
