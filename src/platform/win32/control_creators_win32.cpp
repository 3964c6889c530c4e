#include "platform/win32/control_creators_win32.h"

#include <commctrl.h>

#include <string>

#include "platform/win32/bitmaps_win32.h"
#include "platform/win32/choice_list_win32.h"
#include "platform/win32/latin1.h"
#include "platform/win32/picture_control_win32.h"
#include "shared/dpi_scale.h"

namespace tv {

namespace {

using Record = std::unique_ptr<ControlRecord>;

// Keeps a scroll bar's mirrored position current whoever moves the bar: the program, the user, or
// another program sending it SBM_SETPOS or SetScrollInfo (an accessibility tool, a test driver).
// Runs on the main thread inside the bar's own messages, so it takes no lock: the table's lock
// may be held by the very call that moved the bar.
LRESULT CALLBACK MirrorScrollPosition(HWND bar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR mirror) {
  const LRESULT result = DefSubclassProc(bar, message, wParam, lParam);
  switch (message) {
    case SBM_SETPOS:
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
    case SBM_SETSCROLLINFO:
      reinterpret_cast<std::atomic<int>*>(mirror)->store(GetScrollPos(bar, SB_CTL));
      break;
    default:
      break;
  }
  return result;
}

// The width of a list's column at `dpi`: its edges are scaled, so that the columns still meet.
int ColumnWidth(const std::vector<int>& widths, int column, int dpi) {
  int left = 0;
  for (int before = 0; before < column; ++before) left += widths[static_cast<std::size_t>(before)];
  const int right = left + widths[static_cast<std::size_t>(column)];
  return ScaleForDpi(right, dpi) - ScaleForDpi(left, dpi);
}

// A control of one window at `rect`; none if the window cannot be made.
Record CreateSingle(const ControlCreation& creation, const ControlPlan& plan, DWORD exStyle, const wchar_t* className,
                    const wchar_t* text, DWORD style, Rect rect) {
  auto record = std::make_unique<ControlRecord>(plan.kind, creation.parent, plan.rect);
  record->window = creation.MakeWindow(exStyle, className, text, style, rect);
  if (!record->window) return nullptr;
  return record;
}

// The text part, then the arrows on its right.
Record CreateSpin(const ControlCreation& creation, const ControlPlan& plan) {
  const ControlParts parts = PartRects(plan.kind, plan.rect);
  Record spin = CreateSingle(creation, plan, WS_EX_CLIENTEDGE, L"EDIT", L"", WS_TABSTOP | ES_RIGHT | ES_AUTOHSCROLL,
                             parts.window);
  if (!spin) return nullptr;
  spin->partner = creation.MakeWindow(0, UPDOWN_CLASSW, L"", UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                                      parts.partner, false);
  if (spin->partner) {
    SendMessageW(spin->partner, UDM_SETBUDDY, reinterpret_cast<WPARAM>(spin->window), 0);
    SendMessageW(spin->partner, UDM_SETRANGE32, static_cast<WPARAM>(plan.minimum), plan.maximum);
    SendMessageW(spin->partner, UDM_SETPOS32, 0, plan.value);
  }
  SetWindowTextW(spin->window, std::to_wstring(plan.value).c_str());
  return spin;
}

Record CreatePushButton(const ControlCreation& creation, const ControlPlan& plan) {
  return CreateSingle(creation, plan, 0, L"BUTTON", WideFromLatin1(plan.text).c_str(), WS_TABSTOP | BS_PUSHBUTTON,
                      plan.rect);
}

Record CreateCheckBox(const ControlCreation& creation, const ControlPlan& plan) {
  return CreateSingle(creation, plan, 0, L"BUTTON", L"", WS_TABSTOP | BS_AUTOCHECKBOX, plan.rect);
}

Record CreateAddressField(const ControlCreation& creation, const ControlPlan& plan) {
  return CreateSingle(creation, plan, WS_EX_CLIENTEDGE, WC_IPADDRESSW, L"", WS_TABSTOP, plan.rect);
}

// A virtual report list: it asks for each cell's text when it paints.
Record CreateColumnList(const ControlCreation& creation, const ControlPlan& plan) {
  Record list = CreateSingle(creation, plan, WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                             WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDATA | LVS_SHOWSELALWAYS, plan.rect);
  if (!list) return nullptr;
  ListView_SetExtendedListViewStyle(list->window, LVS_EX_DOUBLEBUFFER);
  for (const ListColumn& column : plan.columns) list->columns.push_back(column.width);
  int index = 0;
  for (const ListColumn& column : plan.columns) {
    std::wstring title = WideFromLatin1(column.title);
    LVCOLUMNW item{};
    item.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    item.pszText = title.data();
    item.cx = ColumnWidth(list->columns, index, creation.dpi);
    item.iSubItem = index;
    SendMessageW(list->window, LVM_INSERTCOLUMNW, static_cast<WPARAM>(index++), reinterpret_cast<LPARAM>(&item));
  }
  return list;
}

Record CreateVerticalScrollBar(const ControlCreation& creation, const ControlPlan& plan) {
  Record bar = CreateSingle(creation, plan, 0, L"SCROLLBAR", L"", SBS_VERT, plan.rect);
  if (!bar) return nullptr;
  // The program's scroll range is min..max with positions up to max - page; Win32 allows
  // positions up to nMax - nPage + 1, hence the range is handed over one short.
  SCROLLINFO info{sizeof info,
                  SIF_RANGE | SIF_PAGE | SIF_POS,
                  plan.minimum,
                  plan.maximum - 1,
                  static_cast<UINT>(plan.page),
                  plan.value,
                  0};
  SetScrollInfo(bar->window, SB_CTL, &info, TRUE);
  bar->scrollPosition = GetScrollPos(bar->window, SB_CTL);
  // The record outlives its window: the table hands it out before the window is destroyed.
  SetWindowSubclass(bar->window, MirrorScrollPosition, 0, reinterpret_cast<DWORD_PTR>(&bar->scrollPosition));
  return bar;
}

Record CreateImageButton(const ControlCreation& creation, const ControlPlan& plan) {
  Record button = CreateSingle(creation, plan, 0, L"BUTTON", L"", WS_TABSTOP | BS_PUSHBUTTON | BS_ICON, plan.rect);
  if (!button) return nullptr;
  if (plan.picture && !plan.picture->Empty()) ShowButtonPicture(*button, plan.picture.get());
  return button;
}

// Wrapped at the rectangle's width; "&" is shown as it is.
Record CreateText(const ControlCreation& creation, const ControlPlan& plan) {
  return CreateSingle(creation, plan, 0, L"STATIC", WideFromLatin1(plan.text).c_str(),
                      SS_NOPREFIX | (plan.centred ? SS_CENTER : SS_LEFT), plan.rect);
}

}  // namespace

HWND ControlCreation::MakeWindow(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, Rect rect,
                                 bool numbered, void* bound) const {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  const auto menu = numbered ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(number)) : nullptr;
  const Rect shown = ScaleRect(rect, dpi);
  return CreateWindowExW(exStyle, className, text, kChild | (disabled ? WS_DISABLED : 0) | style, shown.x, shown.y,
                         shown.width, shown.height, parent, menu, instance, bound);
}

void ShowButtonPicture(ControlRecord& button, const Image* picture) {
  UniqueIcon icon = picture && !picture->Empty() ? IconFromImage(*picture) : nullptr;
  // Handled at once when the button is the calling thread's, posted to its thread otherwise.
  SendNotifyMessageW(button.window, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon.get()));
  button.iconBefore = std::move(button.icon);
  button.icon = std::move(icon);
}

void CarryAddressFieldParts(HWND field, int from, int to, HFONT font) {
  for (HWND part = GetWindow(field, GW_CHILD); part; part = GetWindow(part, GW_HWNDNEXT)) {
    RECT placed{};
    GetWindowRect(part, &placed);
    MapWindowPoints(nullptr, field, reinterpret_cast<POINT*>(&placed), 2);
    const auto carry = [&](LONG edge) { return ScaleForDpi(UnscaleForDpi(edge, from), to); };
    const int left = carry(placed.left), top = carry(placed.top);
    SetWindowPos(part, nullptr, left, top, carry(placed.right) - left, carry(placed.bottom) - top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(part, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

void SetColumnWidths(HWND list, const std::vector<int>& widths, int dpi) {
  for (int column = 0; column < static_cast<int>(widths.size()); ++column) {
    SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column),
                 MAKELPARAM(ColumnWidth(widths, column, dpi), 0));
  }
}

std::unique_ptr<ControlRecord> CreateControlWindows(const ControlCreation& creation, const ControlPlan& plan) {
  switch (plan.kind) {
    case ControlKind::Picture:
      return CreatePictureControl(creation, plan);
    case ControlKind::Spin:
      return CreateSpin(creation, plan);
    case ControlKind::PushButton:
      return CreatePushButton(creation, plan);
    case ControlKind::CheckBox:
      return CreateCheckBox(creation, plan);
    case ControlKind::AddressField:
      return CreateAddressField(creation, plan);
    case ControlKind::ColumnList:
      return CreateColumnList(creation, plan);
    case ControlKind::VerticalScrollBar:
      return CreateVerticalScrollBar(creation, plan);
    case ControlKind::ImageButton:
      return CreateImageButton(creation, plan);
    case ControlKind::Text:
      return CreateText(creation, plan);
    case ControlKind::ChoiceList:
      return CreateChoiceList(creation, plan);
  }
  return nullptr;
}

}  // namespace tv
