#include "platform/win32/control_hooks_win32.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/win32/accessible_win32.h"
#include "platform/win32/latin1.h"
#include "platform/win32/picture_control_win32.h"

namespace tv {

namespace {

// A box's property that names the picture showing its focus, once that is made.
constexpr wchar_t kLabelProperty[] = L"TastovolantLabel";

// What a hooked window of a standard control carries: its own procedure, which every message
// goes on to, and what the watch adds. Found through the window's user data: the standard classes
// leave that to the program, and it is read without a call to the system, where the common
// controls' subclassing asks the window's properties for every message (under Wine a round trip
// through the Wine server each, which the client log's many messages made a cost for every request).
struct Hooked {
  std::shared_ptr<AccessibleFacts> facts;
  std::function<void()> focused;
  bool columnList = false;
  WNDPROC own = nullptr;
};

LRESULT CALLBACK HookedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

[[nodiscard]] Hooked* HookedOf(HWND window) {
  return reinterpret_cast<Hooked*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The window's own procedure back in place, if the watch's is still the window's.
void Unhook(HWND window, const Hooked& hooked) {
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC)) != HookedProc) return;
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hooked.own));
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

[[nodiscard]] bool FocusCuesShown(HWND window) {
  return !(SendMessageW(window, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
}

// A column list shows its focus on its focused row; with the focus there and no row focused yet,
// the first row takes it (as the arrow keys would give it), and with no row at all the list
// outlines its empty area below the header. Otherwise a list with the focus would look as one
// without.
void FocusFirstRow(HWND list) {
  if (ListView_GetItemCount(list) > 0 && ListView_GetNextItem(list, -1, LVNI_FOCUSED) < 0) {
    ListView_SetItemState(list, 0, LVIS_FOCUSED, LVIS_FOCUSED);
  }
}
// After a paint of a list with the focus: rows that came while it had the focus take it to the
// first; an empty list is outlined.
void ShowListFocus(HWND list, const RECT& painted) {
  if (GetFocus() != list) return;
  if (ListView_GetItemCount(list) > 0) {
    FocusFirstRow(list);
    return;
  }
  if (!FocusCuesShown(list)) return;
  RECT area{};
  GetClientRect(list, &area);
  RECT header{};
  if (const HWND headerWindow = ListView_GetHeader(list); headerWindow && GetWindowRect(headerWindow, &header)) {
    area.top += header.bottom - header.top;
  }
  InflateRect(&area, -1, -1);
  HDC dc = GetDC(list);
  if (!dc) return;
  // Only over what was just painted: the dots never add up.
  IntersectClipRect(dc, painted.left, painted.top, painted.right, painted.bottom);
  DrawFocusRect(dc, &area);
  ReleaseDC(list, dc);
}

void RepaintLabel(HWND box) {
  if (const auto label = static_cast<HWND>(GetPropW(box, kLabelProperty))) InvalidateRect(label, nullptr, FALSE);
}

LRESULT CALLBACK HookedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Hooked* const hooked = HookedOf(window);
  if (!hooked) return DefWindowProcW(window, message, wParam, lParam);
  const auto own = [&] { return CallWindowProcW(hooked->own, window, message, wParam, lParam); };
  switch (message) {
    case WM_GETOBJECT:
      if (const LRESULT answer = AnswerGetObject(window, wParam, lParam, hooked->facts)) return answer;
      break;
    case WM_SETFOCUS: {
      const LRESULT result = own();
      RepaintLabel(window);
      if (hooked->columnList) {
        FocusFirstRow(window);
        InvalidateRect(window, nullptr, TRUE);
      }
      if (hooked->focused) hooked->focused();
      return result;
    }
    case WM_KILLFOCUS:
    case WM_UPDATEUISTATE: {
      const LRESULT result = own();
      RepaintLabel(window);
      // Erased too: a list with no rows paints nothing over its background.
      if (hooked->columnList) InvalidateRect(window, nullptr, TRUE);
      return result;
    }
    case WM_PAINT: {
      if (!hooked->columnList) break;
      RECT painted{};
      if (!GetUpdateRect(window, &painted, FALSE)) break;
      const LRESULT result = own();
      ShowListFocus(window, painted);
      return result;
    }
    case WM_NCDESTROY: {
      // The control's record, which owns `hooked`, outlives its windows.
      RemovePropW(window, kLabelProperty);
      const WNDPROC ownProc = hooked->own;
      Unhook(window, *hooked);
      return CallWindowProcW(ownProc, window, message, wParam, lParam);
    }
    default:
      break;
  }
  return own();
}

void Hook(ControlRecord& record, HWND window, std::shared_ptr<AccessibleFacts> facts, std::function<void()> focused,
          bool columnList = false) {
  auto hooked = std::make_shared<Hooked>(Hooked{std::move(facts), std::move(focused), columnList});
  hooked->own = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
  // The data first: from the moment the procedure is swapped, messages look for it.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hooked.get()));
  if (!hooked->own || !SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HookedProc))) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return;
  }
  record.hooks.emplace_back(window, std::move(hooked));
}

// The windows a control is made of besides its own, in order: an address field's four number parts
// from left to right, a spin field's arrows.
[[nodiscard]] std::vector<HWND> PartsOf(const ControlRecord& record) {
  std::vector<HWND> parts;
  if (record.partner) parts.push_back(record.partner);
  if (record.kind == ControlKind::AddressField) {
    for (HWND part = GetWindow(record.window, GW_CHILD); part; part = GetWindow(part, GW_HWNDNEXT)) {
      parts.push_back(part);
    }
    const auto left = [](HWND part) {
      RECT rect{};
      GetWindowRect(part, &rect);
      return rect.left;
    };
    std::sort(parts.begin(), parts.end(), [&left](HWND a, HWND b) { return left(a) < left(b); });
  }
  return parts;
}

// What a picture is to a reader. None takes the keyboard focus, whatever the standard object
// assumes of a window it does not know.
void DescribePicture(AccessibleFacts& facts, const ControlPlan& plan) {
  facts.removedStates = STATE_SYSTEM_FOCUSABLE;
  switch (plan.role) {
    case PictureRole::Decoration:
      facts.role = ROLE_SYSTEM_GRAPHIC;
      facts.addedStates = STATE_SYSTEM_INVISIBLE;
      break;
    case PictureRole::Text:
      facts.role = ROLE_SYSTEM_STATICTEXT;
      facts.addedStates = STATE_SYSTEM_READONLY;
      break;
    case PictureRole::Graphic:
      facts.role = ROLE_SYSTEM_GRAPHIC;
      break;
    case PictureRole::Link:
      facts.role = ROLE_SYSTEM_LINK;
      facts.addedStates = STATE_SYSTEM_LINKED;
      break;
  }
  facts.defaultAction = WideFromLatin1(plan.defaultAction);
}

}  // namespace

void HookControl(ControlRecord& record, const ControlPlan& plan, ControlWatch watch, HWND labelled) {
  AccessibleFacts& facts = *record.accessible;
  facts.name = WideFromLatin1(plan.accessibleName.name);
  if (plan.kind == ControlKind::Picture) {
    DescribePicture(facts, plan);
    if (!plan.defaultAction.empty()) facts.act = std::move(watch.activated);
    if (auto* label = dynamic_cast<PictureControl*>(&record); label && labelled) {
      label->ShowFocusOf(labelled, plan.focusArea);
      // The box repaints its label when its focus or the focus cues change.
      SetPropW(labelled, kLabelProperty, label->window);
    }
    return;
  }
  if (plan.kind == ControlKind::ChoiceList) {
    facts.listItems = true;
    facts.role = ROLE_SYSTEM_LIST;
  }
  Hook(record, record.window, record.accessible, watch.focused, plan.kind == ControlKind::ColumnList);
  const std::vector<HWND> parts = PartsOf(record);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    auto part = std::make_shared<AccessibleFacts>();
    if (i < plan.accessibleName.parts.size()) part->name = WideFromLatin1(plan.accessibleName.parts[i]);
    record.parts.emplace_back(parts[i], part);
    Hook(record, parts[i], std::move(part), watch.focused);
    // An address field's number parts give the digits their whole width: with the margins an edit
    // takes from its font, three wide digits do not fit a part, and Wine's field refuses the third
    // one typed (it moves on to the next part without it).
    if (record.kind == ControlKind::AddressField)
      SendMessageW(parts[i], EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  }
}

std::vector<HWND> RenameControl(ControlRecord& record, const AccessibleName& name) {
  std::vector<HWND> renamed;
  if (record.accessible->name != WideFromLatin1(name.name)) {
    record.accessible->name = WideFromLatin1(name.name);
    renamed.push_back(record.window);
  }
  for (std::size_t i = 0; i < record.parts.size() && i < name.parts.size(); ++i) {
    if (record.parts[i].second->name == WideFromLatin1(name.parts[i])) continue;
    record.parts[i].second->name = WideFromLatin1(name.parts[i]);
    renamed.push_back(record.parts[i].first);
  }
  return renamed;
}

void UnhookControl(ControlRecord& record) {
  for (const auto& [window, hooked] : record.hooks) Unhook(window, *static_cast<const Hooked*>(hooked.get()));
  record.hooks.clear();
}

}  // namespace tv
