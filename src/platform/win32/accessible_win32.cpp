#include "platform/win32/accessible_win32.h"

#include <oleacc.h>

#include <atomic>
#include <utility>

namespace tv {

namespace {

// Written out: with -static, mingw's import library gives IID_IAccessible other bytes.
constexpr GUID kIAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The child a call is about: CHILDID_SELF, an item's number (from 1), or -1 for what is no child.
[[nodiscard]] LONG ChildOf(const VARIANT& child) { return child.vt == VT_I4 ? child.lVal : -1; }

[[nodiscard]] HRESULT Text(const std::wstring& text, BSTR* out) {
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

[[nodiscard]] HRESULT Number(LONG value, VARIANT* out) {
  out->vt = VT_I4;
  out->lVal = value;
  return S_OK;
}

// The standard object with the facts over it. The standard object answers everything the facts
// leave open, so a reader finds the parent, the place, the focus and the children as it always does.
class FactsOverStandard final : public IAccessible {
 public:
  FactsOverStandard(HWND window, IAccessible* standard, std::shared_ptr<AccessibleFacts> facts)
      : window_(window), standard_(standard), facts_(std::move(facts)) {}
  FactsOverStandard(const FactsOverStandard&) = delete;
  FactsOverStandard& operator=(const FactsOverStandard&) = delete;

  // IUnknown. The standard object's other interfaces (its window, its children's enumeration,
  // the service that says it is the system's) are handed out as they are; a list whose items are
  // spoken here offers no enumeration, so that a reader counts and asks the items through us.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kIAccessible) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    if (facts_->listItems && iid == IID_IEnumVARIANT) return E_NOINTERFACE;
    return standard_->QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch, as the standard object has it.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return standard_->GetTypeInfoCount(count); }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return standard_->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override {
    return standard_->GetIDsOfNames(iid, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception, UINT* badArgument) override {
    return standard_->Invoke(id, iid, locale, flags, parameters, result, exception, badArgument);
  }

  // IAccessible.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return standard_->get_accParent(parent); }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    if (!facts_->listItems) return standard_->get_accChildCount(count);
    const LRESULT items = SendMessageW(window_, LB_GETCOUNT, 0, 0);
    *count = items == LB_ERR ? 0 : static_cast<LONG>(items);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    if (!IsItem(child)) return standard_->get_accChild(child, object);
    *object = nullptr;  // an item is no object of its own: the list answers for it
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    *name = nullptr;
    if (IsItem(child)) return Text(ItemText(ChildOf(child)), name);
    if (ChildOf(child) == CHILDID_SELF && !facts_->name.empty()) return Text(facts_->name, name);
    return standard_->get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    *value = nullptr;
    return IsItem(child) ? S_FALSE : standard_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    *description = nullptr;
    return IsItem(child) ? S_FALSE : standard_->get_accDescription(child, description);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (IsItem(child)) return Number(ROLE_SYSTEM_LISTITEM, role);
    if (ChildOf(child) == CHILDID_SELF && facts_->role != 0) return Number(facts_->role, role);
    return standard_->get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (IsItem(child)) return Number(ItemState(ChildOf(child)), state);
    const HRESULT result = standard_->get_accState(child, state);
    if (SUCCEEDED(result) && ChildOf(child) == CHILDID_SELF && state->vt == VT_I4) {
      state->lVal = (state->lVal & ~facts_->removedStates) | facts_->addedStates;
    }
    return result;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    *help = nullptr;
    return IsItem(child) ? S_FALSE : standard_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    *shortcut = nullptr;
    return IsItem(child) ? S_FALSE : standard_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override { return standard_->get_accFocus(focus); }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!facts_->listItems) return standard_->get_accSelection(selection);
    const LRESULT chosen = SendMessageW(window_, LB_GETCURSEL, 0, 0);
    if (chosen == LB_ERR) {
      selection->vt = VT_EMPTY;
      return S_FALSE;
    }
    return Number(static_cast<LONG>(chosen) + 1, selection);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    *action = nullptr;
    if (ChildOf(child) == CHILDID_SELF && !facts_->defaultAction.empty()) return Text(facts_->defaultAction, action);
    return IsItem(child) ? S_FALSE : standard_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return standard_->accSelect(flags, child); }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override {
    if (!IsItem(child)) return standard_->accLocation(left, top, width, height, child);
    RECT item{};
    if (SendMessageW(window_, LB_GETITEMRECT, static_cast<WPARAM>(ChildOf(child) - 1),
                     reinterpret_cast<LPARAM>(&item)) == LB_ERR) {
      return E_INVALIDARG;
    }
    MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&item), 2);
    *left = item.left;
    *top = item.top;
    *width = item.right - item.left;
    *height = item.bottom - item.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
    return standard_->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (ChildOf(child) == CHILDID_SELF && facts_->act) {
      facts_->act();
      return S_OK;
    }
    return standard_->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return standard_->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return standard_->put_accValue(child, value);
  }

 private:
  ~FactsOverStandard() { standard_->Release(); }

  [[nodiscard]] bool IsItem(const VARIANT& child) const {
    if (!facts_->listItems) return false;
    const LONG item = ChildOf(child);
    return item > 0 && item <= static_cast<LONG>(SendMessageW(window_, LB_GETCOUNT, 0, 0));
  }
  // The item's text with its columns apart: a reader pauses at a comma where the list shows a tab.
  [[nodiscard]] std::wstring ItemText(LONG item) const {
    const LRESULT length = SendMessageW(window_, LB_GETTEXTLEN, static_cast<WPARAM>(item - 1), 0);
    if (length == LB_ERR || length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT got =
        SendMessageW(window_, LB_GETTEXT, static_cast<WPARAM>(item - 1), reinterpret_cast<LPARAM>(text.data()));
    text.resize(got == LB_ERR ? 0 : static_cast<std::size_t>(got));
    std::wstring spoken;
    for (wchar_t c : text) spoken += c == L'\t' ? std::wstring(L", ") : std::wstring(1, c);
    return spoken;
  }
  [[nodiscard]] LONG ItemState(LONG item) const {
    LONG state = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
    if (SendMessageW(window_, LB_GETCURSEL, 0, 0) == item - 1) {
      state |= STATE_SYSTEM_SELECTED;
      if (GetFocus() == window_) state |= STATE_SYSTEM_FOCUSED;
    }
    return state;
  }

  HWND window_;
  IAccessible* standard_;
  std::shared_ptr<AccessibleFacts> facts_;
  std::atomic<ULONG> references_{1};
};

}  // namespace

void StartAccessibility() {
  // A thread that has COM already keeps it as it is; then the objects live in whichever
  // apartment that is.
  (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

LRESULT AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam, const std::shared_ptr<AccessibleFacts>& facts) {
  // The object id comes as a 32-bit value, sign-extended or not.
  if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT) || !facts) return 0;
  IAccessible* standard = nullptr;
  if (FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, kIAccessible, reinterpret_cast<void**>(&standard))) ||
      !standard) {
    return 0;
  }
  auto* object = new FactsOverStandard(window, standard, facts);
  const LRESULT answer = LresultFromObject(kIAccessible, wParam, static_cast<IAccessible*>(object));
  object->Release();
  // A failed hand-over leaves the reader the standard object, which it makes itself.
  return answer > 0 ? answer : 0;
}

void NotifyNameChange(HWND window) { NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, CHILDID_SELF); }

}  // namespace tv
