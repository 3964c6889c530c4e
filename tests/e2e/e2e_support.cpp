/*
 * Helpers that start the program, find its windows through EnumWindows, send it real mouse and
 * keyboard input with SendInput, and read back what it shows: message box text, a GDI copy of a
 * client area, and QR codes decoded by an outside zbarimg. RunningProgram holds the process
 * handles from Start until its destructor, which ends a process that is still running; MainWindow
 * and RequestClose have a window only after Start has found one. ReadCodes builds on
 * SaveScreenshot and UnixPath, so the TASTOVOLANT_SCREENSHOTS folder must lie on drive Z:.
 * winsock2.h comes before the header, which brings in windows.h, because the two Winsock headers
 * clash the other way round.
 */
#include <winsock2.h>

#include "e2e/e2e_support.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "shared/version.h"

namespace tv::e2e {

namespace {

// The first visible top-level window of the process whose text (or, with `byClass`, whose class
// name) is `name`.
HWND FindTopWindow(DWORD processId, const wchar_t* name, bool byClass) {
  // Carries both the query and the answer through EnumWindows' LPARAM, because the callback is a
  // lambda without captures, which can convert to the plain function pointer that EnumWindows
  // needs.
  struct Search {
    DWORD processId;
    const wchar_t* name;
    bool byClass;
    HWND found;
  } search{processId, name, byClass, nullptr};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* search = reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // Names longer than 63 characters are cut short here, so they never compare equal to
        // `name`.
        wchar_t text[64] = {};
        if (search->byClass) {
          GetClassNameW(window, text, 64);
        } else {
          GetWindowTextW(window, text, 64);
        }
        // Returning TRUE goes on to the next window; the FALSE below stops at the first match,
        // which in z-order is the topmost one.
        if (owner != search->processId || std::wcscmp(text, search->name) != 0 || !IsWindowVisible(window)) {
          return TRUE;
        }
        search->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A Windows path on drive Z: is the Unix path after it.
std::string UnixPath(const std::wstring& windowsPath) {
  // Drops the two characters of the drive, so L"Z:\\build\\shots" becomes "/build/shots".
  std::string path = Narrow(windowsPath.substr(2));
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

std::wstring Environment(const wchar_t* name) {
  wchar_t value[4096];
  // On success the result counts the characters without the terminator; when the buffer is too
  // small it is the size needed, terminator included; an unset variable gives 0. So only 1..4095
  // is a whole value, and anything else gives empty.
  const DWORD length = GetEnvironmentVariableW(name, value, 4096);
  return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}

WinsockSession::WinsockSession() {
  WSADATA data;
  // Each session pairs one WSAStartup with the WSACleanup in the destructor, since Winsock counts
  // the two.
  WSAStartup(MAKEWORD(2, 2), &data);
}

WinsockSession::~WinsockSession() { WSACleanup(); }

int FreePort() {
  // Static, so it is seeded once per process from the process id and the tick count; later calls
  // go on along the sequence and test processes running side by side start at different points.
  static unsigned next = GetCurrentProcessId() * 7919u + static_cast<unsigned>(GetTickCount64());
  for (int attempt = 0; attempt < 500; ++attempt) {
    // The shift throws away the weak low bits of the generator; the result is below 2^24, so it is
    // never negative, and the modulo puts the port in 20000..31999.
    const int port = 20000 + static_cast<int>((next = next * 1103515245u + 12345u) >> 8) % 12000;
    const SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    BOOL exclusive = TRUE;
    // With exclusive use, bind also fails when another socket holds the port with SO_REUSEADDR, so
    // such a port is not reported as free.
    setsockopt(probe, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<u_short>(port));
    const bool free = bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // The probe is closed at once, so the port is only known to have been free at this moment;
    // after 500 failed tries the result is 0.
    closesocket(probe);
    if (free) return port;
  }
  return 0;
}

std::wstring ProgramDir() { return Environment(L"TASTOVOLANT_DIR"); }

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow.push_back(static_cast<char>(c));
  return narrow;
}

RunningProgram::~RunningProgram() {
  if (process_.hProcess) {
    // A zero wait only tests the state: WAIT_TIMEOUT means the process is still running.
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      // Exit code 999 marks a forced end; up to 10 s are allowed for the process to go before its
      // handles are closed.
      TerminateProcess(process_.hProcess, 999);
      WaitForSingleObject(process_.hProcess, 10000);
    }
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
}

bool RunningProgram::Start(std::chrono::milliseconds timeout, std::wstring folder, const std::wstring& exe) {
  const std::wstring dir = folder.empty() ? ProgramDir() : folder;
  if (dir.empty()) return false;
  // Quoted so that a folder with spaces stays one path; `dir` is also the working folder below, so
  // the program finds its files relative to it.
  std::wstring commandLine = L"\"" + dir + L"\\" + exe + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &startup,
                      &process_)) {
    return false;
  }
  // The condition also ends when the process exits, so a program that dies at start does not use
  // up the whole time-out; the window_ check after it turns that case into false.
  return WaitUntil(
             [&] {
               // The title must match exactly, version included, which the literal and the macro
               // form by joining.
               window_ = FindTopWindow(process_.dwProcessId, L"Tastovolant v." TASTOVOLANT_VERSION, /*byClass=*/false);
               return window_ != nullptr || WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0;
             },
             timeout) &&
         window_ != nullptr;
}

// Posting returns at once; whether the program really ends is seen through WaitForExit.
void RunningProgram::RequestClose() const { PostMessageW(window_, WM_CLOSE, 0, 0); }

std::optional<DWORD> RunningProgram::WaitForExit(std::chrono::milliseconds timeout) {
  // Without a process from Start there is nothing to wait on, and the result is nullopt at once.
  if (!process_.hProcess ||
      WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  if (!GetExitCodeProcess(process_.hProcess, &code)) return std::nullopt;
  return code;
}

HWND FindProgramWindow(DWORD processId, const wchar_t* title) {
  return FindTopWindow(processId, title, /*byClass=*/false);
}

// FindWindowExW is given a window text and no class here, and it searches only the direct children
// of mainWindow.
HWND FindPane(HWND mainWindow) { return FindWindowExW(mainWindow, nullptr, nullptr, L"Tastovolant_Mode2_Wnd"); }

RECT PlacedRect(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  // The RECT is taken as two POINTs, top-left and bottom-right, both mapped from screen to parent
  // client coordinates.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void ClickAt(HWND window, int x, int y) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  SetCursorPos(point.x, point.y);
  // The press and the release carry the point themselves. Under Wine, moving the pointer goes
  // through the X server and comes back as an event of its own; on a busy machine a click that
  // came after SetCursorPos alone could still land where the pointer had been before.
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  INPUT inputs[2] = {};
  for (INPUT& input : inputs) {
    input.type = INPUT_MOUSE;
    // Absolute input is scaled to 0..65535 across the screen: x 959 on a screen 1920 wide gives
    // MulDiv(959, 65535, 1919) = 32750. The width > 1 check keeps the divisor from being 0.
    input.mi.dx = MulDiv(point.x, 65535, width > 1 ? width - 1 : 1);
    input.mi.dy = MulDiv(point.y, 65535, height > 1 ? height - 1 : 1);
  }
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
  inputs[1].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
  // Press and release go in one call, so no other input gets between them.
  SendInput(2, inputs, sizeof(INPUT));
}

void PressWith(WORD held, WORD virtualKey) {
  std::vector<INPUT> inputs;
  const auto stroke = [&](WORD code, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  };
  // The modifier goes down first and up last: PressWith(VK_CONTROL, 'S') sends Ctrl down, S down,
  // S up, Ctrl up.
  if (held) stroke(held, false);
  stroke(virtualKey, false);
  stroke(virtualKey, true);
  if (held) stroke(held, true);
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void PressKey(WORD virtualKey, bool shift) { PressWith(shift ? VK_SHIFT : 0, virtualKey); }

HWND FocusedControl(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // Reads the focus of the thread that owns the window, even in another process, which GetFocus
  // cannot do.
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

// "#32770" is the dialog class that message boxes use, so any visible dialog of the process
// matches here.
HWND FindMessageBox(DWORD processId) { return FindTopWindow(processId, L"#32770", /*byClass=*/true); }

std::wstring MessageBoxTitle(HWND box) {
  wchar_t title[256] = {};
  GetWindowTextW(box, title, 256);
  return title;
}

std::wstring MessageBoxText(HWND box) {
  // The text is the box's static control 0xFFFF; another program's text is read by message.
  wchar_t text[1024] = {};
  SendMessageW(GetDlgItem(box, 0xFFFF), WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
  return text;
}

std::string OpenMessageBoxReport(DWORD processId) {
  const HWND box = FindMessageBox(processId);
  if (!box) return "no message box";
  const std::wstring text = L"message box \"" + MessageBoxTitle(box) + L"\": " + MessageBoxText(box);
  std::string report;
  // Unlike Narrow, anything outside ASCII becomes '?'.
  for (wchar_t c : text) report.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return report;
}

std::optional<Image> CaptureClientArea(HWND window) {
  RECT client;
  if (!GetClientRect(window, &client)) return std::nullopt;
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  // GetClientRect's left and top are always 0, so right and bottom are the width and the height.
  const int width = client.right, height = client.bottom;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height asks for a top-down DIB, so row 0 is the top row and pixels[y * width + x]
  // needs no flipping.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::optional<Image> image;
  if (bitmap) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // The copy comes from the screen at the window's position, so anything lying over the window
    // is captured too; ScreenReport names such windows.
    if (BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY)) {
      // Lets GDI finish drawing into the DIB before its bits are read directly.
      GdiFlush();
      image.emplace(width, height);
      const auto* pixels = static_cast<const std::uint32_t*>(bits);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          // A 32-bit BI_RGB pixel read as a little-endian uint32 holds red in bits 16..23, green
          // in 8..15 and blue in 0..7; the top byte carries no alpha, so 255 is used.
          const std::uint32_t p = pixels[y * width + x];
          image->At(x, y) = Rgba{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                 static_cast<std::uint8_t>(p), 255};
        }
      }
    }
    // The old bitmap is selected back first, since a bitmap should not be deleted while a DC still
    // holds it.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return image;
}

std::string ScreenReport(HWND window) {
  RECT placed{};
  if (!IsWindow(window) || !GetWindowRect(window, &placed)) return "the window is gone";
  DWORD ownProcess = 0;
  GetWindowThreadProcessId(window, &ownProcess);
  struct Search {
    HWND window;
    DWORD ownProcess;
    RECT placed;
    std::string others;
  } search{window, ownProcess, placed, {}};
  // Top-level windows come in z-order, topmost first: those before the window lie over it.
  EnumWindows(
      [](HWND other, LPARAM context) -> BOOL {
        auto* search = reinterpret_cast<Search*>(context);
        // Stopping at the window itself limits the report to windows above it in z-order.
        if (other == search->window) return FALSE;
        DWORD process = 0;
        GetWindowThreadProcessId(other, &process);
        RECT rect{}, common{};
        // Skips windows of the same process, hidden windows, and windows that do not overlap the
        // target's rectangle.
        if (process == search->ownProcess || !IsWindowVisible(other) || !GetWindowRect(other, &rect) ||
            !IntersectRect(&common, &rect, &search->placed)) {
          return TRUE;
        }
        wchar_t kind[64] = {}, title[64] = {};
        GetClassNameW(other, kind, 64);
        GetWindowTextW(other, title, 64);
        search->others += "; over it: \"" + Narrow(title) + "\" (" + Narrow(kind) + ", process " +
                          std::to_string(process) + ") at " + std::to_string(rect.left) + "," +
                          std::to_string(rect.top) + "-" + std::to_string(rect.right) + "," +
                          std::to_string(rect.bottom);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  // Gives for example "window at 100,80-740,560, visible, not in front; over it: ..." followed by
  // each window found above.
  return std::string("window at ") + std::to_string(placed.left) + "," + std::to_string(placed.top) + "-" +
         std::to_string(placed.right) + "," + std::to_string(placed.bottom) +
         (IsWindowVisible(window) ? ", visible" : ", hidden") + (IsIconic(window) ? ", minimised" : "") +
         (GetForegroundWindow() == window ? ", in front" : ", not in front") + search.others;
}

bool SaveScreenshot(const Image& image, const std::string& name) {
  const std::wstring dir = Environment(L"TASTOVOLANT_SCREENSHOTS");
  if (dir.empty() || image.Empty()) return false;
  const std::wstring path = dir + L"\\" + std::wstring(name.begin(), name.end()) + L".png";
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (!file) return false;
  png_image encoder;
  // libpng's simplified API needs the struct zeroed and its version set before writing.
  std::memset(&encoder, 0, sizeof encoder);
  encoder.version = PNG_IMAGE_VERSION;
  encoder.width = static_cast<png_uint_32>(image.Width());
  encoder.height = static_cast<png_uint_32>(image.Height());
  encoder.format = PNG_FORMAT_RGBA;
  // A row stride of 0 lets libpng work it out from the width and the RGBA format, so Pixels() must
  // be tightly packed RGBA rows.
  const bool written = png_image_write_to_stdio(&encoder, file, 0, image.Pixels().data(), 0, nullptr) != 0;
  std::fclose(file);
  return written;
}

// zbarimg (Debian's zbar-tools) reads the screenshot as the Unix program it is, which Wine starts
// from a Windows process too. Its exit code does not survive the way back, its output file does.
std::string ReadCodes(const Image& shot, const std::string& name) {
  if (!SaveScreenshot(shot, name)) return "(no screenshot saved)";
  const std::wstring folder = Environment(L"TASTOVOLANT_SCREENSHOTS");
  // The same file as SaveScreenshot wrote, in Unix form: folder Z:\build\screenshots with name
  // "qr" gives "/build/screenshots/qr.png".
  const std::string png = UnixPath(folder) + "/" + name + ".png";
  const std::string text = UnixPath(folder) + "/" + name + ".codes";
  // Written aside and then moved into place: the file's arrival says zbarimg is done, which the
  // process handle of a Unix program does not.
  const std::string command =
      "/bin/sh -c \"zbarimg --raw -q '" + png + "' > '" + text + ".part'; mv '" + text + ".part' '" + text + "'\"";
  const std::wstring codesFile = folder + L"\\" + std::wstring(name.begin(), name.end()) + L".codes";
  // Removes a .codes file left by an earlier run, so the wait below sees only this run's answer.
  DeleteFileW(codesFile.c_str());
  std::wstring line(command.begin(), command.end());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return "(zbarimg could not be started)";
  }
  // The handles are closed at once, because neither the exit code nor the end of the process is
  // waited on.
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  if (!WaitUntil([&] { return GetFileAttributesW(codesFile.c_str()) != INVALID_FILE_ATTRIBUTES; },
                 std::chrono::seconds(20))) {
    return "(zbarimg gave no answer)";
  }
  std::ifstream read(codesFile.c_str(), std::ios::binary);
  // Reads the whole file; it is empty when zbarimg found no code.
  std::string codes((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
  read.close();
  DeleteFileW(codesFile.c_str());
  return codes;
}

}  // namespace tv::e2e
