/*
 * Runs the program on the main thread: the constructor wires the server and the connect window to
 * the main window's ports, and Run goes through StartUp, one MainLoopPass after another, and
 * Shutdown. StartUp opens the window, makes the DPI's pictures, creates the controls and starts
 * the address scroller, update check and status animator threads. Each pass reads one event and
 * the pointer, follows the logo, polls a running server, refreshes an open connect window and
 * dispatches the event. images_ is rebuilt whenever the DPI changes, and statusScale_ is the only
 * state shared with the animator thread.
 */
#include "app/program.h"

#include <thread>

#include "access_editor/address_list.h"
#include "access_editor/address_pane.h"
#include "app/access_mode.h"
#include "app/label_pictures.h"
#include "app/logo.h"
#include "app/main_window.h"
#include "app/texts.h"
#include "connect/connect_texts.h"
#include "connect/server_state_text.h"
#include "platform/scaled_artwork.h"
#include "shared/program_state.h"
#include "shared/texts.h"
#include "status/status_animator.h"
#include "update/update_checker.h"

namespace tv {

// The body is moved into the thread, which is detached at once and never joined.
void StartDetachedThread(std::function<void()> body) { std::thread(std::move(body)).detach(); }

// Members are initialised in declaration order, so access_, log_ and refused_ already exist when
// server_ and connect_ take them by reference.
Program::Program(const Ports& ports, ProgramSettings settings)
    : ports_(ports),
      settings_(std::move(settings)),
      access_(ports_.ui),
      log_(ports_.ui),
      server_{access_, log_, ports_.network, ports_.keys, settings_.startHandler},
      connect_({ports_.ui, access_, ports_.network, ports_.adapters, refused_,
                [this](std::uint32_t address) { AllowInList(address); }}) {
  // From the handlers' threads: the registry takes only its own short lock.
  server_.requestRefused = [this](std::uint32_t peer, std::string_view userAgent) { refused_.Record(peer, userAgent); };
}

int Program::Run() {
  // Sockets are already cleaned up inside StartUp on this path, so Shutdown is skipped.
  if (!StartUp()) return kExitNoMainWindow;
  while (MainLoopPass()) {
  }
  // kExitClosed (200) unless an EndRequest event set another code.
  return Shutdown();
}

void Program::ShowError(std::string_view text) {
  ports_.ui.ShowMessage(texts::kErrorTitle, text, MessageIcon::Error, MessageButtons::Ok);
}

bool Program::StartUp() {
  Ui& ui = ports_.ui;
  ui.Initialise();
  (void)AddressListLock();
  // Sockets start before the window opens, so a failed window can clean them up again.
  ports_.network.StartSockets();

  if (!ui.OpenMainWindow(texts::kMainWindowTitle, kMainClientWidth, kMainClientHeight)) {
    // Without the main window no control can exist; going on could only fail.
    ShowError(texts::kMainWindowFailed);
    ports_.network.CleanupSockets();
    return false;
  }
  // With report true, a missing picture, icon or font shows its error box; FollowDpiChange passes
  // false.
  MakePictures(ui.Dpi(), true);
  // The callback starts the address scroller thread only once the pane's scroll bar exists, so it
  // is never started when the pane could not open.
  paneOpen_ = CreateMainWindowControls(
      ui, images_, [this, &ui] { settings_.startThread([this, &ui] { RunAddressScroller(ui, addressScroll_); }); });
  NameStatusViewByState();
  // Records the logo picture in place, so FollowPointerWithLogo sets a picture only when
  // LogoPictureFor returns a different one.
  shownLogo_ = kLogoNormal;
  ui.AddSystemMenuEntry(kConnectMenuEntry, connect_texts::kSystemMenuEntry);

  ui.ShowMainWindow();
  // Bounded by foregroundRequests (50 by default) and stops as soon as the window is in front.
  for (int asked = 0; asked < settings_.foregroundRequests && !ui.MainWindowIsForeground(); ++asked) {
    ui.BringMainWindowToForeground();
  }

  // The update check gets its ports and a copy of the site address by value.
  settings_.startThread([ports = UpdatePorts{ui, ports_.shell, ports_.connector, ports_.files},
                         site = settings_.siteAddress] { UpdateChecker(ports, site); });
  // A copy of the options that carries the shared statusScale_, through which the thread later
  // sees DPI changes.
  StatusAnimatorOptions animator = settings_.statusAnimator;
  animator.scale = statusScale_;
  settings_.startThread([&ui, animator = std::move(animator)] { RunStatusAnimator(ui, animator); });
  return true;
}

// siteAddress has no trailing slash and the path begins with one, so plain joining gives one
// slash.
void Program::OpenMakersSite() { ports_.shell.OpenAddress(settings_.siteAddress + std::string(texts::kLogoLinkPath)); }

void Program::NameStatusViewByState() {
  std::string name = CurrentServerStateText(access_, ports_.network);
  // Every pass with an event calls this, so an unchanged name is not sent again.
  if (name == statusViewName_) return;
  statusViewName_ = name;
  ports_.ui.SetAccessibleName(kStatusView, {std::move(name), {}});
}

void Program::MakePictures(int dpi, bool report) {
  Ui& ui = ports_.ui;
  const StartUpPictures& artwork = ArtworkFor(dpi, settings_.pictures, settings_.largerPictures);
  // Emptied first, so no picture from the earlier DPI survives a load that fails.
  images_ = ImageTable{};
  if (!LoadPictures(images_, artwork, dpi) && report) ShowError(texts::kPicturesFailed);
  if (!LoadIcons(images_, artwork, dpi) && report) ShowError(texts::kIconsFailed);
  if (images_.Has(kMainBackdropImage)) ui.SetWindowBackdrop(kMainWindow, images_.Get(kMainBackdropImage));
  if (!ports_.text.LoadFont("Arial", 11, dpi) && report) ShowError(texts::kFontFailed);

  // These come after the loads because the logo pictures are cut from the sheet that LoadPictures
  // put in.
  BuildLabelPictures(images_, ports_.text, dpi);
  BuildPaneBackdrop(images_, dpi);
  BuildLogoPictures(images_, dpi);
  // The animator's thread takes it from here, before its first frame or at its next. At 96 DPI it
  // shows its own backdrop, the same pixels.
  std::shared_ptr<const Image> statusBackdrop;
  if (dpi != kBaseDpi && images_.Has(kMainBackdropImage)) {
    statusBackdrop = std::make_shared<const Image>(StatusBackdropFrom(*images_.Get(kMainBackdropImage), dpi));
  }
  // Hands over the DPI with the backdrop, which stays null at 96 DPI or without a main backdrop.
  statusScale_->Set(dpi, std::move(statusBackdrop));
}

void Program::FollowDpiChange() {
  Ui& ui = ports_.ui;
  MakePictures(ui.Dpi(), false);
  // The pane backdrop is set only if the pane opened at start-up.
  if (paneOpen_ && images_.Has(kPaneBackdropImage)) {
    ui.SetWindowBackdrop(kAddressListPane, images_.Get(kPaneBackdropImage));
  }
  for (const ControlPlace& place : kMainWindowLayout) {
    if (place.picture == kNoImage) continue;
    // The logo gets the picture currently shown rather than the layout's, so a hovered or pressed
    // look survives the change.
    ui.SetPicture(place.number, images_.Get(place.number == kLogoView ? shownLogo_ : place.picture));
  }
  ShowRowIcons(ui, images_);
  connect_.FollowDpiChange();
}

void Program::FollowPointerWithLogo(const UiEvent& event, const PointerState& pointer) {
  if (event.kind == EventKind::LeftButtonUp && event.window == kMainWindow && PointerOnLogo(pointer.x, pointer.y)) {
    OpenMakersSite();
  }
  // Runs on every pass, event or not, so the logo follows the pointer.
  const int wanted = LogoPictureFor(pointer);
  if (wanted != shownLogo_) {
    ports_.ui.SetPicture(kLogoView, images_.Get(wanted));
    shownLogo_ = wanted;
  }
}

bool Program::MainLoopPass() {
  // A short wait means passes keep running without events, so the server poll and the connect
  // window's refresh go on.
  const UiEvent event = ports_.ui.WaitEvent(3);
  const PointerState pointer = ports_.ui.Pointer();
  FollowPointerWithLogo(event, pointer);
  if (ServerRunning) PollServerOnce(server_);
  if (connect_.IsOpen()) connect_.RefreshWhenDue();
  const bool goOn = Handle(event, pointer);
  // Whatever changed the server's state or who gets in came with an event (a click, a key, the
  // connect window's "Erlauben"); a pass without one changed nothing of it.
  if (event.kind != EventKind::None) NameStatusViewByState();
  return goOn;
}

bool Program::Handle(const UiEvent& event, const PointerState& pointer) {
  switch (event.kind) {
    case EventKind::Control:
      Dispatch(event.control);
      return true;
    case EventKind::LeftButtonUp:
      // The pointer is read in the main window's terms; a release over the connect window is not
      // one over the main window, whatever lies under it.
      if (event.window != kMainWindow) return true;
      ApplyLabelBands(ports_.ui, pointer.x, pointer.y);
      if (PlaceOf(kStatusView).rect.Contains(pointer.x, pointer.y)) connect_.Open();
      return true;
    case EventKind::Activated:
      // A screen reader's way to what a release on the picture does.
      if (event.control == kStatusView) connect_.Open();
      if (event.control == kLogoView) OpenMakersSite();
      return true;
    case EventKind::FocusMoved:
      BringAddressControlIntoView(ports_.ui, addressScroll_, event.control);
      return true;
    case EventKind::MenuEntry:
      if (event.control == kConnectMenuEntry) connect_.Open();
      return true;
    case EventKind::OwnedCloseRequest:
      if (event.window == kConnectWindow) connect_.Close();
      return true;
    case EventKind::CloseRequest:
      // Ends the loop with exitCode_ left as it is.
      return false;
    case EventKind::EndRequest:
      exitCode_ = event.exitCode;
      return false;
    case EventKind::DpiChanged:
      FollowDpiChange();
      return true;
    case EventKind::None:
    case EventKind::Other:
      return true;
  }
  return true;
}

void Program::Dispatch(int control) {
  // Every control event goes through the address rows first, whatever control sent it.
  ScanAddressRows(ports_.ui, ports_.network, addressScroll_, control);
  switch (control) {
    case kServerButton:
      StartStopServer(ports_.ui, server_);
      break;
    case kAllowAllBox:
    case kAllowListBox:
    case kAllowRangeBox:
      ApplyAccessModeRule(ports_.ui, control);
      break;
    case kAddAddressButton:
      AddAddressRow(ports_.ui, images_, addressScroll_);
      break;
    default:
      (void)connect_.HandleControl(control);
      break;
  }
}

void Program::AllowInList(std::uint32_t address) {
  // Only when the address went into the list are the list box ticked and its rule applied, as a
  // click on the box would.
  if (!PutAddressInList(ports_.ui, images_, addressScroll_, address)) return;
  ports_.ui.SetChecked(kAllowListBox, true);
  ApplyAccessModeRule(ports_.ui, kAllowListBox);
}

int Program::Shutdown() {
  ports_.network.CleanupSockets();
  return exitCode_;
}

}  // namespace tv
