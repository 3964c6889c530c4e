#pragma once
// The running program read from another process as a screen reader reads it: each window's client
// area through Microsoft Active Accessibility (AccessibleObjectFromWindow), its name, role, state
// and default action, a list's items, and the events it raises.
#include <windows.h>
#include <oleacc.h>

#include <optional>
#include <string>
#include <vector>

namespace tv::e2e {

// Written out: with -static, mingw's import library gives IID_IAccessible other bytes.
inline constexpr GUID kIAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// COM for the test's thread, while it lives.
struct ComSession {
  ComSession() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComSession() { CoUninitialize(); }
  ComSession(const ComSession&) = delete;
  ComSession& operator=(const ComSession&) = delete;
};

// What a reader learns of one object (a window's client area, or one of its items).
struct Spoken {
  std::wstring name;
  LONG role = 0;
  LONG state = 0;
  std::wstring defaultAction;
};

class ReaderObject {
 public:
  // The client area's object of `window`; empty when the window gives none.
  static std::optional<ReaderObject> Of(HWND window) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), kIAccessible,
                                          reinterpret_cast<void**>(&object))) ||
        !object) {
      return std::nullopt;
    }
    return ReaderObject(object);
  }
  ReaderObject(ReaderObject&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  ReaderObject(const ReaderObject&) = delete;
  ReaderObject& operator=(const ReaderObject&) = delete;
  ~ReaderObject() {
    if (object_) object_->Release();
  }

  // The object itself (child 0) or one of its items (from 1).
  [[nodiscard]] Spoken Read(LONG child = CHILDID_SELF) const {
    Spoken spoken;
    const VARIANT id = Child(child);
    BSTR text = nullptr;
    if (object_->get_accName(id, &text) == S_OK && text) spoken.name = text;
    SysFreeString(text);
    text = nullptr;
    if (object_->get_accDefaultAction(id, &text) == S_OK && text) spoken.defaultAction = text;
    SysFreeString(text);
    VARIANT value;
    VariantInit(&value);
    if (SUCCEEDED(object_->get_accRole(id, &value)) && value.vt == VT_I4) spoken.role = value.lVal;
    VariantClear(&value);
    if (SUCCEEDED(object_->get_accState(id, &value)) && value.vt == VT_I4) spoken.state = value.lVal;
    VariantClear(&value);
    return spoken;
  }
  [[nodiscard]] LONG Children() const {
    LONG count = 0;
    return SUCCEEDED(object_->get_accChildCount(&count)) ? count : -1;
  }
  [[nodiscard]] std::vector<std::wstring> ItemNames() const {
    std::vector<std::wstring> names;
    for (LONG item = 1; item <= Children(); ++item) names.push_back(Read(item).name);
    return names;
  }
  [[nodiscard]] HRESULT DoDefaultAction() const { return object_->accDoDefaultAction(Child(CHILDID_SELF)); }

 private:
  explicit ReaderObject(IAccessible* object) : object_(object) {}
  static VARIANT Child(LONG child) {
    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = child;
    return id;
  }
  IAccessible* object_;
};

// What a reader reads of `window`'s client area; empty when it gives no object.
[[nodiscard]] inline std::optional<Spoken> ReadWindow(HWND window) {
  const std::optional<ReaderObject> object = ReaderObject::Of(window);
  if (!object) return std::nullopt;
  return object->Read();
}

// The wide text of a Latin-1 text, as the program's windows hold it.
[[nodiscard]] inline std::wstring Wide(const std::string& latin1) {
  std::wstring wide;
  for (char c : latin1) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return wide;
}

}  // namespace tv::e2e
