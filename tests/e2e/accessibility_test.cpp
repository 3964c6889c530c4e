// The program read by a screen reader from another process: every control of the main window (with
// one address row), of the address pane and of the connect window has its name; the pictures say
// what they are; the device picture's name follows the server's state and its default action
// opens the connect window.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/screen_reader.h"
#include "shared/numbered.h"

namespace tv::e2e {
namespace {

using namespace std::chrono_literals;

const std::wstring kStopped = Wide("Der Server ist aus. Dr\374cken Sie im Hauptfenster auf \"Server starten.\"");
std::wstring Running(int port) { return Wide("Der Server l\344uft auf Port " + std::to_string(port)); }
std::wstring Nobody(int port) {
  return Running(port) +
         Wide(", aber noch hat niemand Zugriff. W\344hlen Sie im Hauptfenster, wer die Fernbedienung benutzen darf.");
}
std::wstring Serving(int port) { return Running(port) + L"."; }

std::string Printable(const std::wstring& text) {
  std::string printable;
  for (wchar_t c : text) printable.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return printable;
}

// The children of `parent` of class `className`, left to right.
std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* className) {
  std::vector<HWND> found;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[64] = {};
    GetClassNameW(child, name, 64);
    if (!className || _wcsicmp(name, className) == 0) found.push_back(child);
  }
  std::sort(found.begin(), found.end(), [](HWND a, HWND b) { return PlacedRect(a).left < PlacedRect(b).left; });
  return found;
}

class ReadByAReader : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program_.Start());
    main_ = program_.MainWindow();
    pane_ = FindPane(main_);
    ASSERT_NE(pane_, nullptr);
  }
  void TearDown() override {
    program_.RequestClose();
    EXPECT_EQ(program_.WaitForExit(30s), std::optional<DWORD>(200));
  }

  HWND Control(int number) const { return GetDlgItem(main_, number); }
  // What a reader calls the window; "(no object)" when it gives none.
  std::wstring NameOf(HWND window) const {
    const std::optional<Spoken> spoken = ReadWindow(window);
    return spoken ? spoken->name : L"(no object)";
  }
  // The address rows' controls, three a row (field, info button, remove button), top row first:
  // the platform numbers them in the order they are made.
  std::vector<HWND> RowControls() const {
    std::vector<HWND> controls;
    for (HWND child = GetWindow(pane_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (GetDlgCtrlID(child) >= 1000) controls.push_back(child);
    }
    std::sort(controls.begin(), controls.end(), [](HWND a, HWND b) { return GetDlgCtrlID(a) < GetDlgCtrlID(b); });
    return controls;
  }
  // The new bottom row's field, info button and remove button, once the add button made it.
  std::vector<HWND> AddRow() {
    const std::size_t before = RowControls().size();
    PostMessageW(GetDlgItem(pane_, kAddAddressButton), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return RowControls().size() == before + 3; }, 5s));
    const std::vector<HWND> controls = RowControls();
    if (controls.size() < 3) return {};
    return {controls.end() - 3, controls.end()};
  }
  bool StartServer(int port) {
    const std::wstring text = Wide(std::to_string(port));
    SendMessageW(Control(kPortSpin), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    PostMessageW(Control(kServerButton), BM_CLICK, 0, 0);
    return WaitUntil([&] { return IsWindowEnabled(Control(kPortSpin)) == FALSE; }, 5s);
  }
  void Tick(int box) {
    PostMessageW(Control(box), BM_CLICK, 0, 0);
    WaitUntil([&] { return SendMessageW(Control(box), BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5s);
  }

  WinsockSession winsock_;  // for FreePort
  ComSession com_;
  RunningProgram program_;
  HWND main_ = nullptr;
  HWND pane_ = nullptr;
};

TEST_F(ReadByAReader, EveryControlHasItsNameAndOurPicturesTheirRoles) {
  const std::vector<HWND> row = AddRow();
  ASSERT_EQ(row.size(), 3u);
  const HWND arrows = FindWindowExW(main_, nullptr, UPDOWN_CLASSW, nullptr);
  ASSERT_NE(arrows, nullptr);
  struct Expected {
    const char* what;
    HWND window;
    std::wstring name;
    LONG role;  // 0: a standard control, whose role Wine's generic object does not tell
    std::wstring defaultAction;
  };
  const std::wstring allLabel = L"Den Zugriff allen erlauben.";
  const std::wstring listLabel = L"Den Zugriff folgenden IPs erlauben:";
  const std::wstring rangeLabel = L"Den Zugriff folgendem IP-Bereich erlauben:";
  const Expected table[] = {
      {"main window", main_, L"Tastovolant v.2.0.0", 0, L""},
      {"logo", Control(kLogoView), L"Webseite des Herstellers", ROLE_SYSTEM_LINK, Wide("\326ffnen")},
      {"device picture", Control(kStatusView), kStopped, ROLE_SYSTEM_GRAPHIC, L"Handy verbinden"},
      {"port label", Control(kPortLabel), L"Port:", ROLE_SYSTEM_STATICTEXT, L""},
      {"port field", Control(kPortSpin), L"Port", 0, L""},
      {"port arrows", arrows, L"Port", 0, L""},
      {"server button", Control(kServerButton), L"Server starten.", 0, L""},
      {"all box", Control(kAllowAllBox), allLabel, 0, L""},
      {"all label", Control(kAllowAllLabel), allLabel, ROLE_SYSTEM_STATICTEXT, L""},
      {"list box", Control(kAllowListBox), listLabel, 0, L""},
      {"list label", Control(kAllowListLabel), listLabel, ROLE_SYSTEM_STATICTEXT, L""},
      {"pane", pane_, L"Erlaubte IPs", 0, L""},
      {"scroll bar", GetDlgItem(pane_, kAddressScroll), Wide("Erlaubte IPs bl\344ttern"), 0, L""},
      {"add button", GetDlgItem(pane_, kAddAddressButton), Wide("IP-Feld hinzuf\374gen"), 0, L""},
      {"row's field", row[0], L"IP-Feld 1", 0, L""},
      {"row's info button", row[1], L"Info zu IP-Feld 1", 0, L""},
      {"row's remove button", row[2], L"IP-Feld 1 entfernen", 0, L""},
      {"range box", Control(kAllowRangeBox), rangeLabel, 0, L""},
      {"range label", Control(kAllowRangeLabel), rangeLabel, ROLE_SYSTEM_STATICTEXT, L""},
      {"range start", Control(kRangeFromField), L"IP-Bereich von", 0, L""},
      {"range end", Control(kRangeToField), L"IP-Bereich bis", 0, L""},
      {"client log", Control(kClientLog), Wide("Ger\344te, die den Server benutzt haben"), 0, L""},
  };
  for (const Expected& e : table) {
    SCOPED_TRACE(e.what);
    const std::optional<Spoken> spoken = ReadWindow(e.window);
    ASSERT_TRUE(spoken.has_value());
    EXPECT_EQ(spoken->name, e.name) << Printable(spoken->name);
    if (e.role != 0) {
      EXPECT_EQ(spoken->role, e.role);
      EXPECT_FALSE(spoken->state & STATE_SYSTEM_FOCUSABLE) << "a picture takes no focus";
    }
    EXPECT_EQ(spoken->defaultAction, e.defaultAction);
    EXPECT_EQ((spoken->state & STATE_SYSTEM_INVISIBLE) != 0, !IsWindowVisible(e.window))
        << "the scroll bar alone is hidden";
  }
  EXPECT_TRUE(ReadWindow(Control(kLogoView))->state & STATE_SYSTEM_UNAVAILABLE) << "the logo stays disabled";
  EXPECT_TRUE(ReadWindow(Control(kLogoView))->state & STATE_SYSTEM_LINKED);
  // The dash between the range fields only decorates.
  EXPECT_TRUE(ReadWindow(Control(kRangeDashLabel))->state & STATE_SYSTEM_INVISIBLE);

  // A reader announces the number part that has the focus: each names its field and its place.
  const std::pair<HWND, std::wstring> fields[] = {{Control(kRangeFromField), L"IP-Bereich von"},
                                                  {Control(kRangeToField), L"IP-Bereich bis"},
                                                  {row[0], L"IP-Feld 1"}};
  for (const auto& [field, name] : fields) {
    const std::vector<HWND> parts = ChildrenOfClass(field, nullptr);
    ASSERT_EQ(parts.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(NameOf(parts[static_cast<std::size_t>(i)]), name + Wide(", " + std::to_string(i + 1) + " von 4"));
    }
  }
  // The pane keeps its window text, which no reader is given.
  wchar_t text[64] = {};
  GetWindowTextW(pane_, text, 64);
  EXPECT_STREQ(text, L"Tastovolant_Mode2_Wnd");
}

TEST_F(ReadByAReader, RowsAreRenamedWhenARowAboveIsRemoved) {
  const std::vector<HWND> first = AddRow();
  ASSERT_EQ(first.size(), 3u);
  // A filled bottom row lets the add button make the next one.
  SendMessageW(first[0], IPM_SETADDRESS, 0, MAKEIPADDRESS(127, 0, 0, 9));
  const std::vector<HWND> second = AddRow();
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(NameOf(second[0]), L"IP-Feld 2");
  EXPECT_EQ(NameOf(second[2]), L"IP-Feld 2 entfernen");
  PostMessageW(first[2], BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return RowControls().size() == 3; }, 5s));
  EXPECT_EQ(NameOf(second[0]), L"IP-Feld 1");
  EXPECT_EQ(NameOf(ChildrenOfClass(second[0], nullptr)[3]), L"IP-Feld 1, 4 von 4");
  EXPECT_EQ(NameOf(second[1]), L"Info zu IP-Feld 1");
  EXPECT_EQ(NameOf(second[2]), L"IP-Feld 1 entfernen");
}

// The name-change events of one window's client area that reach this thread, as a reader that
// follows the window hears them.
class NameChanges {
 public:
  explicit NameChanges(DWORD processId, HWND window) {
    watched_ = window;
    heard_ = 0;
    hook_ = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, &Heard, processId, 0,
                            WINEVENT_OUTOFCONTEXT);
  }
  ~NameChanges() {
    if (hook_) UnhookWinEvent(hook_);
  }
  NameChanges(const NameChanges&) = delete;
  NameChanges& operator=(const NameChanges&) = delete;
  [[nodiscard]] bool Hooked() const { return hook_ != nullptr; }
  // The events come as messages to this thread: it takes them while it waits.
  [[nodiscard]] int HeardWithin(std::chrono::milliseconds time) const {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      Sleep(10);
    }
    return heard_;
  }

 private:
  static void CALLBACK Heard(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (window == watched_ && object == OBJID_CLIENT && child == CHILDID_SELF) ++heard_;
  }
  static inline HWND watched_ = nullptr;
  static inline int heard_ = 0;
  HWINEVENTHOOK hook_ = nullptr;
};

TEST_F(ReadByAReader, TheDevicePictureIsNamedByTheServersStateAndOpensTheConnectWindow) {
  const HWND status = Control(kStatusView);
  EXPECT_EQ(NameOf(status), kStopped);
  const NameChanges changes(program_.ProcessId(), status);
  ASSERT_TRUE(changes.Hooked());
  const int port = FreePort();
  ASSERT_TRUE(StartServer(port));
  EXPECT_TRUE(WaitUntil([&] { return NameOf(status) == Nobody(port); }, 5s)) << Printable(NameOf(status));
  EXPECT_EQ(changes.HeardWithin(500ms), 1) << "a reader that follows the picture hears the change once";
  Tick(kAllowAllBox);
  EXPECT_TRUE(WaitUntil([&] { return NameOf(status) == Serving(port); }, 5s)) << Printable(NameOf(status));
  // The range ticked while its fields are blank lets no phone in, whatever the picture shows.
  Tick(kAllowRangeBox);
  EXPECT_TRUE(WaitUntil([&] { return NameOf(status) == Nobody(port); }, 5s)) << Printable(NameOf(status));

  const std::optional<ReaderObject> picture = ReaderObject::Of(status);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->DoDefaultAction(), S_OK);
  EXPECT_TRUE(
      WaitUntil([&] { return FindProgramWindow(program_.ProcessId(), L"Tastovolant - Handy verbinden"); }, 10s));
}

}  // namespace
}  // namespace tv::e2e
