// The program at the display's DPI, from the outside. dpi_test.sh runs this once for each DPI it
// gives Wine (TASTOVOLANT_DPI says which), in a network namespace whose adapters' addresses it names
// in TASTOVOLANT_NETNS_ADDRESSES. Everything the program shows is its 96-DPI figure scaled by one
// rule, each edge rounded on its own; no text runs past its control; the connect window's code reads
// at every scale; and a move to a display of another DPI lays the running program out for it.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "app/label_pictures.h"
#include "app/main_window.h"
#include "platform/scaled_artwork.h"
#include "platform/win32/dpi_resources_win32.h"
#include "platform/win32/text_win32.h"
#include "shared/dpi_scale.h"
#include "shared/main_window_layout.h"
#include "shared/numbered.h"
#include "app/texts.h"
#include "shared/texts.h"
#include "support/http_client.h"

namespace tv::e2e {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kConnectTitle[] = L"Tastovolant - Handy verbinden";
constexpr SIZE kConnectClient{400, 648};
// The client log's columns in 96-DPI pixels.
constexpr std::array<int, 6> kLogColumnWidths{100, 100, 100, 100, 100, 90};
// An address row's controls in the address pane, in 96-DPI pixels: field, info and remove button.
constexpr Rect kRowParts[] = {{0, 0, 130, 22}, {130, 0, 22, 22}, {152, 0, 22, 22}};

int TestDpi() {
  const int dpi = std::atoi(Narrow(Environment(L"TASTOVOLANT_DPI")).c_str());
  return dpi > 0 ? dpi : 96;
}

std::string Name(const char* what) { return std::string(what) + "_" + std::to_string(TestDpi()); }

Rect RectOf(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

std::string Show(const Rect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " +
         std::to_string(r.height) + ")";
}

// Whether a control stands at `expected` in its parent's client area.
::testing::AssertionResult StandsAt(HWND control, const Rect& expected) {
  if (!control) return ::testing::AssertionFailure() << "no such control";
  const Rect placed = RectOf(PlacedRect(control));
  if (placed.x == expected.x && placed.y == expected.y && placed.width == expected.width &&
      placed.height == expected.height) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "stands at " << Show(placed) << ", wanted " << Show(expected);
}

::testing::AssertionResult ClientIs(HWND window, int width, int height) {
  RECT client{};
  GetClientRect(window, &client);
  if (client.right == width && client.bottom == height) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "client area " << client.right << " x " << client.bottom << ", wanted "
                                       << width << " x " << height;
}

std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
  return text;
}

std::wstring Wide(std::string_view latin1) {
  std::wstring wide;
  for (char c : latin1) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return wide;
}

// Every control of the main window's layout against `check`, given the control, its number and
// the rectangle it should stand at in its window (96-DPI pixels). A spin field is its text part,
// which leaves the right half of the field's height to the arrows (whose width Wine chooses).
template <class Check>
void ForEachLaidOutControl(HWND main, HWND pane, Check check) {
  for (const ControlPlace& place : kMainWindowLayout) {
    Rect rect = place.rect;
    if (place.kind == ControlKind::Spin) rect.width -= rect.height / 2;
    check(GetDlgItem(place.window == kMainWindow ? main : pane, place.number), rect, place.number);
  }
}

// The pane's row controls in creation order (numbers from 1000 up, three a row), with their tops.
std::vector<HWND> RowControls(HWND pane) {
  std::vector<std::pair<int, HWND>> controls;
  for (HWND child = GetWindow(pane, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(child) >= 1000) controls.emplace_back(GetDlgCtrlID(child), child);
  }
  std::sort(controls.begin(), controls.end());
  std::vector<HWND> windows;
  for (const auto& [number, window] : controls) windows.push_back(window);
  return windows;
}

// Adds `count` address rows as the user does: each filled before the next is asked for (the
// program refuses to add one below an empty row).
::testing::AssertionResult AddRows(HWND pane, int count) {
  const std::size_t before = RowControls(pane).size();
  for (int row = 1; row <= count; ++row) {
    PostMessageW(GetDlgItem(pane, kAddAddressButton), BM_CLICK, 0, 0);
    if (!WaitUntil([&] { return RowControls(pane).size() == before + 3u * static_cast<std::size_t>(row); }, 10s)) {
      return ::testing::AssertionFailure() << "row " << row << " did not come";
    }
    const HWND field = RowControls(pane)[before + 3u * static_cast<std::size_t>(row - 1)];
    SendMessageW(field, IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 0, 0, row));
  }
  return ::testing::AssertionSuccess();
}

// The texts an address field shows: its four parts.
std::wstring FieldText(HWND field) {
  std::wstring text;
  for (HWND part = GetWindow(field, GW_CHILD); part; part = GetWindow(part, GW_HWNDNEXT)) text += TextOf(part) + L".";
  return text;
}

// A device context with the font the program's controls use at this DPI.
class ControlFontDc {
 public:
  explicit ControlFontDc(int dpi) : dc_(CreateCompatibleDC(nullptr)) {
    const LOGFONTW description = ControlFontDescription(dpi);
    font_ = CreateFontIndirectW(&description);
    previous_ = SelectObject(dc_, font_);
  }
  ~ControlFontDc() {
    SelectObject(dc_, previous_);
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  SIZE Extent(const std::wstring& text) const {
    SIZE size{};
    GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
  }
  // The height of `text` wrapped at `width`, as a static control breaks it.
  int WrappedHeight(const std::wstring& text, int width, bool centred) const {
    RECT area{0, 0, width, 0};
    DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &area,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | (centred ? DT_CENTER : DT_LEFT));
    return area.bottom;
  }
  int LineHeight() const {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc_, &metrics);
    return metrics.tmHeight;
  }

 private:
  HDC dc_;
  HFONT font_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

// One program for all the checks at this DPI: each start under Wine takes seconds.
class AtTheDisplaysDpi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    program_ = new RunningProgram;
    started_ = program_->Start();
  }
  static void TearDownTestSuite() {
    program_->RequestClose();
    EXPECT_EQ(program_->WaitForExit(30s), std::optional<DWORD>(200));
    delete program_;
    program_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(started_);
    main_ = program_->MainWindow();
    pane_ = FindPane(main_);
    ASSERT_NE(pane_, nullptr);
    SetForegroundWindow(main_);
  }

  HWND OpenConnectWindow() {
    PostMessageW(main_, WM_SYSCOMMAND, kConnectMenuEntry, 0);
    HWND connect = nullptr;
    WaitUntil(
        [&] {
          connect = FindProgramWindow(program_->ProcessId(), kConnectTitle);
          return connect && !TextOf(GetDlgItem(connect, kConnectStateText)).empty();
        },
        10s);
    return connect;
  }

  static inline RunningProgram* program_ = nullptr;
  static inline bool started_ = false;
  const int dpi_ = TestDpi();
  HWND main_ = nullptr;
  HWND pane_ = nullptr;
};

TEST_F(AtTheDisplaysDpi, EveryControlStandsAtItsRectangleScaled) {
  EXPECT_TRUE(ClientIs(main_, ScaleForDpi(kMainClientWidth, dpi_), ScaleForDpi(kMainClientHeight, dpi_)));
  EXPECT_TRUE(StandsAt(pane_, ScaleRect(kAddressPaneRect, dpi_))) << "the address pane";
  ForEachLaidOutControl(main_, pane_, [&](HWND control, const Rect& rect, int number) {
    EXPECT_TRUE(StandsAt(control, ScaleRect(rect, dpi_))) << "control " << number;
  });
  // The client log's columns: their edges scaled, so that they still meet.
  const HWND log = GetDlgItem(main_, kClientLog);
  int left = 0;
  for (int column = 0; column < static_cast<int>(kLogColumnWidths.size()); ++column) {
    const int right = left + kLogColumnWidths[static_cast<std::size_t>(column)];
    EXPECT_EQ(SendMessageW(log, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0),
              ScaleForDpi(right, dpi_) - ScaleForDpi(left, dpi_))
        << "column " << column;
    left = right;
  }

  // Address rows, each line 22 pixels of the 96-DPI pane lower than the one before.
  const HWND add = GetDlgItem(pane_, kAddAddressButton);
  ASSERT_TRUE(AddRows(pane_, 2)) << OpenMessageBoxReport(program_->ProcessId());
  ASSERT_TRUE(WaitUntil(
      [&] {
        return StandsAt(add, ScaleRect({0, 44, 174, 22}, dpi_));
      },
      5s))
      << StandsAt(add, ScaleRect({0, 44, 174, 22}, dpi_)).message();
  const std::vector<HWND> rows = RowControls(pane_);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Rect rect = kRowParts[i % 3];
    rect.y = 22 * static_cast<int>(i / 3);
    EXPECT_TRUE(StandsAt(rows[i], ScaleRect(rect, dpi_))) << "row " << i / 3 << ", part " << i % 3;
  }
  if (const std::optional<Image> shot = CaptureClientArea(main_)) SaveScreenshot(*shot, Name("dpi_main"));
}

// Where the part of `shot` at `area` differs from `expected` (of that size), leaving out what
// `covered` says other windows cover: "" when it does not.
template <class Covered>
std::string Differences(const Image& shot, const Rect& area, const Image& expected, Covered covered) {
  if (expected.Width() != area.width || expected.Height() != area.height) {
    return "the picture is " + std::to_string(expected.Width()) + " x " + std::to_string(expected.Height()) +
           ", its control " + std::to_string(area.width) + " x " + std::to_string(area.height);
  }
  int differing = 0;
  std::string first;
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      if (covered(area.x + x, area.y + y) || shot.At(area.x + x, area.y + y) == expected.At(x, y)) continue;
      if (differing++ == 0) first = " first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    }
  }
  return differing == 0 ? std::string() : std::to_string(differing) + " pixels differ," + first;
}

// How wide the ink of `text` is in the font loaded: its last column that shows anything.
int InkWidth(TextRenderer& font, std::string_view text) {
  const TextMask mask = font.Rasterise(text);
  int width = 0;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = width; x < mask.width; ++x) {
      if (mask.coverage[static_cast<std::size_t>(y * mask.width + x)] != 0) width = x + 1;
    }
  }
  return width;
}

// Whether each picture control of the main window shows the picture the program makes for `dpi`
// (by its own functions), at the picture's own size, over the backdrop made for `dpi`.
::testing::AssertionResult ShowsThePicturesMadeFor(HWND main, int dpi) {
  ImageTable images;
  GdiTextRenderer labelFont;
  if (!LoadPictures(images, ArtworkFor(dpi, EmbeddedStartUpPictures(), EmbeddedLargerStartUpPictures()), dpi) ||
      !labelFont.LoadFont("Arial", 11, dpi)) {
    return ::testing::AssertionFailure() << "the pictures could not be made";
  }
  BuildLabelPictures(images, labelFont, dpi);
  BuildLogoPictures(images, dpi);

  SetCursorPos(0, 0);  // off the logo, which shows its picture for no pointer
  Sleep(300);
  const std::optional<Image> shot = CaptureClientArea(main);
  const Image& backdrop = *images.Get(kMainBackdropImage);
  if (!shot || shot->Width() != backdrop.Width() || shot->Height() != backdrop.Height()) {
    return ::testing::AssertionFailure() << "no capture of the backdrop's size";
  }
  // The pictures lie below every other control; the access labels' lowest rows below the pane
  // and the range fields.
  const auto covered = [&](int x, int y) {
    if (ScaleRect(kAddressPaneRect, dpi).Contains(x, y)) return true;
    for (const ControlPlace& other : kMainWindowLayout) {
      if (other.window == kMainWindow && other.picture == kNoImage && ScaleRect(other.rect, dpi).Contains(x, y)) {
        return true;
      }
    }
    return false;
  };
  std::string failures;
  int compared = 0;
  for (const ControlPlace& place : kMainWindowLayout) {
    if (place.window != kMainWindow || place.picture == kNoImage) continue;
    // Laid over the backdrop under the control, as the control shows it, never stretched.
    const Rect area = ScaleRect(place.rect, dpi);
    Image expected(area.width, area.height);
    DrawOpaque(expected, backdrop, -area.x, -area.y);
    DrawBlended(expected, *images.Get(place.picture), 0, 0);
    const std::string differences = Differences(*shot, area, expected, covered);
    if (!differences.empty()) failures += "control " + std::to_string(place.number) + ": " + differences + "; ";
    ++compared;
  }
  if (compared != 6) failures += std::to_string(compared) + " pictures compared";
  if (failures.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << failures;
}

TEST_F(AtTheDisplaysDpi, EveryPictureIsTheOneMadeForTheScaleAtItsOwnSize) {
  EXPECT_TRUE(ShowsThePicturesMadeFor(main_, dpi_));
  // The labels' texts, drawn from their left edge, fit their pictures.
  GdiTextRenderer labelFont;
  ASSERT_TRUE(labelFont.LoadFont("Arial", 11, dpi_));
  for (const auto& [control, text] :
       {std::pair(kPortLabel, texts::kPortLabel), std::pair(kAllowAllLabel, texts::kAllowAllLabel),
        std::pair(kAllowListLabel, texts::kAllowListLabel), std::pair(kAllowRangeLabel, texts::kAllowRangeLabel)}) {
    EXPECT_LE(InkWidth(labelFont, text), ScaleRect(PlaceOf(control).rect, dpi_).width) << text;
  }
}

TEST_F(AtTheDisplaysDpi, AClickOnALabelAtTheScaleTicksItsBox) {
  // The label bands are 96-DPI figures: the pointer is read back in them.
  const HWND box = GetDlgItem(main_, kAllowAllBox);
  const auto ticked = [&] { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; };
  const bool before = ticked();
  ClickAt(main_, ScaleForDpi(400, dpi_), ScaleForDpi(158, dpi_));
  EXPECT_TRUE(WaitUntil([&] { return ticked() != before; }, 5s));
  ClickAt(main_, ScaleForDpi(400, dpi_), ScaleForDpi(158, dpi_));
  EXPECT_TRUE(WaitUntil([&] { return ticked() == before; }, 5s));
}

TEST_F(AtTheDisplaysDpi, NoButtonTextOrColumnTitleRunsPastItsControl) {
  const ControlFontDc font(dpi_);
  // The program's controls use this font: a list's line is as high as its text.
  const HWND connect = OpenConnectWindow();
  ASSERT_NE(connect, nullptr);
  EXPECT_EQ(SendMessageW(GetDlgItem(connect, kConnectRefusedList), LB_GETITEMHEIGHT, 0, 0), font.LineHeight());

  // A button's text with a few pixels to spare on each side, as the button draws its edge there.
  RECT button{};
  GetClientRect(GetDlgItem(main_, kServerButton), &button);
  for (std::string_view text : {texts::kStartServer, texts::kStopServer}) {
    const SIZE extent = font.Extent(Wide(text));
    EXPECT_LE(extent.cx + 2 * ScaleForDpi(4, dpi_), button.right) << text;
    EXPECT_LE(extent.cy + 2 * ScaleForDpi(2, dpi_), button.bottom) << text;
  }
  // A column's title with the header's margins of 6 pixels on each side.
  const HWND log = GetDlgItem(main_, kClientLog);
  for (int column = 0; column < 6; ++column) {
    const std::wstring title = Wide(texts::kLogColumns[column]);
    EXPECT_LE(font.Extent(title).cx + 2 * ScaleForDpi(6, dpi_),
              SendMessageW(log, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0))
        << Narrow(title);
  }
  const HWND header = reinterpret_cast<HWND>(SendMessageW(log, LVM_GETHEADER, 0, 0));
  RECT headerArea{};
  GetClientRect(header, &headerArea);
  EXPECT_GE(headerArea.bottom, font.LineHeight());

  // Every text the connect window shows, wrapped in its control.
  int texts = 0;
  for (HWND child = GetWindow(connect, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t kind[32] = {};
    GetClassNameW(child, kind, 32);
    if (!IsWindowVisible(child) || _wcsicmp(kind, L"Static") != 0 || TextOf(child).empty()) continue;
    ++texts;
    RECT area{};
    GetClientRect(child, &area);
    const bool centred = (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_CENTER;
    EXPECT_LE(font.WrappedHeight(TextOf(child), area.right, centred), area.bottom) << Narrow(TextOf(child));
  }
  EXPECT_GE(texts, 3);
  PostMessageW(connect, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(connect); }, 5s));
}

TEST_F(AtTheDisplaysDpi, TheConnectWindowIsScaledAndItsCodeReads) {
  const HWND connect = OpenConnectWindow();
  ASSERT_NE(connect, nullptr);
  EXPECT_TRUE(ClientIs(connect, ScaleForDpi(kConnectClient.cx, dpi_), ScaleForDpi(kConnectClient.cy, dpi_)));
  // The first of the namespace's addresses, the one with the default gateway.
  std::istringstream words(Narrow(Environment(L"TASTOVOLANT_NETNS_ADDRESSES")));
  std::string address;
  ASSERT_TRUE(words >> address) << "run by dpi_test.sh, which makes the network namespace";
  // Painted by now: the code is set right before the window is laid out.
  Sleep(300);
  const std::optional<Image> shot = CaptureClientArea(connect);
  ASSERT_TRUE(shot.has_value());
  // The server is stopped: the code is for the port the field names, 80.
  EXPECT_EQ(ReadCodes(*shot, Name("dpi_connect")), "http://" + address + "/\n");
  PostMessageW(connect, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(connect); }, 5s));
}

// Windows draws an unaware program as a stretched bitmap: the program says in its manifest that it
// draws itself for each monitor's DPI (per-monitor v2, and before that "true/pm"). Wine does not
// stretch either way, so the declaration is read from the exe.
TEST(TheManifest, DeclaresAwarenessOfEachMonitorsDpi) {
  if (TestDpi() != 96) GTEST_SKIP() << "once";
  const std::wstring exe = ProgramDir() + L"\\Tastovolant.exe";
  const HMODULE program = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(program, nullptr);
  const HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(found, nullptr);
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(program, found)));
  const std::string manifest(bytes, SizeofResource(program, found));
  FreeLibrary(program);
  EXPECT_NE(manifest.find(">PerMonitorV2</dpiAwareness>"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos) << manifest;
}

// One request to the program on loopback: whether an answer came.
bool Request(int port) {
  return !test_http::Ask(port, "GET / HTTP/1.1\r\nHost: pc\r\nUser-Agent: Mozilla/5.0 (Android)\r\n\r\n").empty();
}

// What the windows of the program look like from outside, to compare with after a change.
struct Placement {
  std::vector<std::pair<HWND, Rect>> controls;
};
Placement PlacementOf(const std::vector<HWND>& windows) {
  Placement placement;
  for (HWND window : windows) placement.controls.emplace_back(window, RectOf(PlacedRect(window)));
  return placement;
}
std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

// Windows tells a window that moved to a display of another DPI with WM_DPICHANGED: the new DPI
// and a rectangle it suggests, as a pointer. Wine, with one DPI for all displays, never sends it,
// and carries no pointer of it to another process: the rectangle is written into the program.
bool SendDpiChange(const RunningProgram& program, HWND window, int dpi) {
  RECT suggested{};
  GetWindowRect(window, &suggested);
  RECT outer{0, 0, ScaleForDpi(kMainClientWidth, dpi), ScaleForDpi(kMainClientHeight, dpi)};
  AdjustWindowRectExForDpi(&outer, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)), static_cast<UINT>(dpi));
  suggested.right = suggested.left + outer.right - outer.left;
  suggested.bottom = suggested.top + outer.bottom - outer.top;
  void* there = VirtualAllocEx(program.ProcessHandle(), nullptr, sizeof suggested, MEM_COMMIT, PAGE_READWRITE);
  if (!there || !WriteProcessMemory(program.ProcessHandle(), there, &suggested, sizeof suggested, nullptr)) {
    return false;
  }
  DWORD_PTR result = 0;
  const bool sent = SendMessageTimeoutW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(there),
                                        SMTO_NORMAL, 10000, &result) != 0;
  VirtualFreeEx(program.ProcessHandle(), there, 0, MEM_RELEASE);
  return sent;
}

TEST(AMoveToADisplayOf200Percent, LaysEverythingOutAgainAndKeepsWhatItShows) {
  if (TestDpi() != 96) GTEST_SKIP() << "a move from 96 DPI";
  WinsockSession winsock;
  RunningProgram program;
  ASSERT_TRUE(program.Start());
  const HWND main = program.MainWindow();
  const HWND pane = FindPane(main);
  ASSERT_NE(pane, nullptr);

  // What there is to keep: five address rows with their addresses, scrolled down, the running
  // server with a client in the log, and the open connect window.
  const HWND add = GetDlgItem(pane, kAddAddressButton);
  ASSERT_TRUE(AddRows(pane, 5)) << OpenMessageBoxReport(program.ProcessId());
  const HWND firstField = RowControls(pane).front();
  const HWND scroll = GetDlgItem(pane, kAddressScroll);
  SendMessageW(scroll, SBM_SETPOS, 400, TRUE);
  ASSERT_TRUE(WaitUntil([&] { return PlacedRect(firstField).top < 0; }, 5s)) << "the rows follow the bar";
  const int port = FreePort();
  const std::wstring portText = std::to_wstring(port);
  SendMessageW(GetDlgItem(main, kPortSpin), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(portText.c_str()));
  PostMessageW(GetDlgItem(main, kServerButton), BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return TextOf(GetDlgItem(main, kServerButton)) == Wide(texts::kStopServer); }, 5s));
  ASSERT_TRUE(Request(port));
  const HWND log = GetDlgItem(main, kClientLog);
  ASSERT_TRUE(WaitUntil([&] { return SendMessageW(log, LVM_GETITEMCOUNT, 0, 0) == 1; }, 5s));
  PostMessageW(main, WM_SYSCOMMAND, kConnectMenuEntry, 0);
  HWND connect = nullptr;
  ASSERT_TRUE(
      WaitUntil([&] { return (connect = FindProgramWindow(program.ProcessId(), kConnectTitle)) != nullptr; }, 10s));
  Sleep(500);

  std::vector<HWND> moving = RowControls(pane);
  moving.push_back(add);
  const Placement rows = PlacementOf(moving);
  const Placement connectControls = PlacementOf(Children(connect));
  const int scrolled = static_cast<int>(SendMessageW(scroll, SBM_GETPOS, 0, 0));
  const std::wstring address = FieldText(firstField);

  ASSERT_TRUE(SendDpiChange(program, main, 192));
  EXPECT_TRUE(ClientIs(main, 1280, 960));
  EXPECT_TRUE(StandsAt(pane, ScaleRect(kAddressPaneRect, 192)));
  ForEachLaidOutControl(main, pane, [&](HWND control, const Rect& rect, int number) {
    if (number != kAddAddressButton) {
      EXPECT_TRUE(StandsAt(control, ScaleRect(rect, 192))) << "control " << number;
    }
  });
  // The rows and the add button where they stood, at twice the size: each at its 96-DPI place.
  for (const auto& [control, before] : rows.controls) {
    EXPECT_TRUE(StandsAt(control, {2 * before.x, 2 * before.y, 2 * before.width, 2 * before.height}));
  }
  EXPECT_TRUE(ClientIs(connect, 2 * kConnectClient.cx, 2 * kConnectClient.cy));
  for (const auto& [control, before] : connectControls.controls) {
    EXPECT_TRUE(StandsAt(control, {2 * before.x, 2 * before.y, 2 * before.width, 2 * before.height}))
        << GetDlgCtrlID(control);
  }
  EXPECT_EQ(SendMessageW(scroll, SBM_GETPOS, 0, 0), scrolled);
  EXPECT_EQ(FieldText(firstField), address);
  EXPECT_EQ(SendMessageW(log, LVM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_EQ(TextOf(GetDlgItem(main, kServerButton)), Wide(texts::kStopServer));
  EXPECT_TRUE(IsWindowVisible(connect));
  // The program has made its pictures anew for the new DPI.
  SetForegroundWindow(main);
  EXPECT_TRUE(WaitUntil([&] { return ShowsThePicturesMadeFor(main, 192); }, 5s))
      << ShowsThePicturesMadeFor(main, 192).message();

  // The program goes on at the new DPI: the rows still follow the bar, at its scale.
  SendMessageW(scroll, SBM_SETPOS, 1, TRUE);
  EXPECT_TRUE(WaitUntil([&] { return StandsAt(firstField, ScaleRect(kRowParts[0], 192)); }, 5s))
      << StandsAt(firstField, ScaleRect(kRowParts[0], 192)).message();
  Sleep(300);
  if (const std::optional<Image> shot = CaptureClientArea(main)) SaveScreenshot(*shot, "dpi_main_96_to_192");
  if (const std::optional<Image> shot = CaptureClientArea(connect)) SaveScreenshot(*shot, "dpi_connect_96_to_192");
  program.RequestClose();
  EXPECT_EQ(program.WaitForExit(30s), std::optional<DWORD>(200));
}

}  // namespace
}  // namespace tv::e2e
