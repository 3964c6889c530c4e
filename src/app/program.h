#pragma once
// The program from start to end: start-up, the main loop and shutdown, on the main thread.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "access_editor/address_pane.h"
#include "app/main_window.h"
#include "app/server_controls.h"
#include "connect/connect_window.h"
#include "connect/refused_devices.h"
#include "platform/digest.h"
#include "platform/keys.h"
#include "platform/network.h"
#include "platform/network_adapters.h"
#include "platform/shell.h"
#include "platform/tcp_client.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "server/web_server.h"
#include "shared/image_table.h"
#include "status/status_animator.h"

namespace tv {

struct Ports {
  Ui& ui;
  TextRenderer& text;
  Network& network;
  Shell& shell;
  TcpConnector& connector;
  FileDigest& files;
  Keys& keys;
  NetworkAdapters& adapters;
};

// Starts a background thread that is never joined; it ends by itself or with the process.
using ThreadStarter = std::function<void(std::function<void()> body)>;
// A detached std::thread. The Windows program hands in the system's threads instead: mingw's
// thread library loses a detached thread's start now and then on a busy machine.
void StartDetachedThread(std::function<void()> body);

struct ProgramSettings {
  // The maker's web site: scheme and host, no path, no trailing slash.
  std::string siteAddress;
  // How often start-up asks for the foreground before it goes on without it: a platform that
  // keeps refusing must not hold the program at start forever.
  int foregroundRequests = 50;
  // The main window's pictures as drawn for 100 %, and for the larger scales by their DPI.
  StartUpPictures pictures = EmbeddedStartUpPictures();
  std::map<int, StartUpPictures> largerPictures = EmbeddedLargerStartUpPictures();
  // The status animation's pictures and pace; the program hands it the display's DPI.
  StatusAnimatorOptions statusAnimator = {};
  // Starts the status animator, the update check and the address scroller.
  ThreadStarter startThread = StartDetachedThread;
  // Starts one request handler; the Windows program hands in the system's thread pool.
  ThreadStarter startHandler = StartDetachedThread;
};

inline constexpr int kExitClosed = 200;
inline constexpr int kExitNoMainWindow = 1;

class Program {
 public:
  Program(const Ports& ports, ProgramSettings settings);

  // Runs start-up, the main loop and shutdown; the process's exit code.
  [[nodiscard]] int Run();

  // The parts of Run, for tests that drive the loop pass by pass.
  [[nodiscard]] bool StartUp();       // false when the program cannot go on (no main window)
  [[nodiscard]] bool MainLoopPass();  // false once the main window was asked to close
  [[nodiscard]] int Shutdown();

  [[nodiscard]] const ImageTable& Images() const { return images_; }
  // The devices the server refused, which the connect window lists.
  [[nodiscard]] RefusedDevices& Refused() { return refused_; }

 private:
  void ShowError(std::string_view text);
  void OpenMakersSite();
  // The device picture's name for a screen reader: the server's state in words, set when it changed.
  void NameStatusViewByState();
  void FollowPointerWithLogo(const UiEvent& event, const PointerState& pointer);
  // One pass's event; false once the loop is to end.
  [[nodiscard]] bool Handle(const UiEvent& event, const PointerState& pointer);
  // The main window's pictures for `dpi`, into images_; with `report`, a failure shows its message.
  void MakePictures(int dpi, bool report);
  // After a change of the display's DPI: every picture made anew for it and handed to what shows
  // it; rows, texts, the scroll position and the log stay as they are.
  void FollowDpiChange();
  // A control event, by control number.
  void Dispatch(int control);
  // The connect window's way to let a refused device in.
  void AllowInList(std::uint32_t address);

  Ports ports_;
  ProgramSettings settings_;
  // What the server reads and writes of the main window.
  WindowAccessSettings access_;
  WindowClientLog log_;
  ServerSetup server_;
  AddressScrollState addressScroll_;
  ImageTable images_;
  bool paneOpen_ = false;
  // The status view's DPI and backdrop, which the animator's thread reads: shared, as that thread
  // is never joined.
  std::shared_ptr<StatusViewScale> statusScale_ = std::make_shared<StatusViewScale>();
  RefusedDevices refused_;
  ConnectWindow connect_;
  int shownLogo_ = -1;
  std::string statusViewName_;
  int exitCode_ = kExitClosed;
};

}  // namespace tv
