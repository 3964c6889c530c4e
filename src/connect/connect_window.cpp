/*
 * Builds and keeps up the phone-connection window. CreateControls makes every control once. Update
 * reads the server state, the adapters' usable addresses and the refused devices, then passes only
 * what differs through ShowText, ShowItems and ShowCode, whose maps cache what each control now
 * shows. LayOut stacks the upper controls from the top according to which are shown, and pins the
 * refused-device group to the bottom. The user's list choices are kept as addresses rather than
 * indices, so they survive lists that reorder; AdoptChoice must run before Update rewrites the
 * selections.
 */
#include "connect/connect_window.h"

#include <algorithm>
#include <memory>

#include "connect/connect_texts.h"
#include "connect/qr_image.h"
#include "connect/server_state_text.h"
#include "server/access_control.h"
#include "shared/dpi_scale.h"
#include "shared/ipv4.h"
#include "shared/numbered.h"
#include "shared/program_state.h"
#include "shared/texts.h"

namespace tv {

namespace {

constexpr int kMargin = 16;
// 400 − 2 × 16 = 368 pixels: the client width less a margin on each side.
constexpr int kContentWidth = kConnectClientWidth - 2 * kMargin;
constexpr int kGap = 8;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 24;

// The window's controls in tab order, with their columns and heights; their tops follow from
// which of them are shown (LayOut).
struct Piece {
  int control = 0;
  ControlKind kind = ControlKind::Text;
  int x = kMargin;
  int width = kContentWidth;
  int height = 0;
  bool centred = false;
};
// The code view's column (400 − 232) / 2 = 84 centres its square, and the Allow button's column
// 400 − 16 − 100 = 284 puts it flush with the right margin.
constexpr Piece kPieces[] = {
    {kConnectStateText, ControlKind::Text, kMargin, kContentWidth, 42},
    {kConnectScanText, ControlKind::Text, kMargin, kContentWidth, 28},
    {kConnectCodeView, ControlKind::Picture, (kConnectClientWidth - kConnectCodeArea) / 2, kConnectCodeArea,
     kConnectCodeArea},
    {kConnectAddressText, ControlKind::Text, kMargin, kContentWidth, 16, true},
    {kConnectAddressList, ControlKind::ChoiceList, kMargin, kContentWidth, 60},
    {kConnectHostNameText, ControlKind::Text, kMargin, kContentWidth, 16, true},
    {kConnectNoNetworkText, ControlKind::Text, kMargin, kContentWidth, 28},
    {kConnectPublicWarning, ControlKind::Text, kMargin, kContentWidth, 42},
    {kConnectRefusedTitle, ControlKind::Text, kMargin, kContentWidth, 16},
    {kConnectRefusedList, ControlKind::ChoiceList, kMargin, kContentWidth, 74},
    {kConnectAllowButton, ControlKind::PushButton, kConnectClientWidth - kMargin - kButtonWidth, kButtonWidth,
     kButtonHeight},
    {kConnectNoneRefusedText, ControlKind::Text, kMargin, kContentWidth, 16},
};

// From the top, each below the one before when shown.
constexpr int kFlowing[] = {kConnectStateText,   kConnectScanText,     kConnectCodeView,      kConnectAddressText,
                            kConnectAddressList, kConnectHostNameText, kConnectNoNetworkText, kConnectPublicWarning};

// The refused devices stand at the bottom, so that the upper part may grow and shrink.
constexpr int kAllowButtonTop = kConnectClientHeight - kMargin - kButtonHeight;
// With a 648-pixel client the button's top is 648 − 16 − 24 = 608 and the list's is 608 − 6 − 74 =
// 528, where 74 is the list's height in kPieces and 6 the gap above the button. The title's top is
// then 528 − 4 − 16 = 508.
constexpr int kRefusedListTop = kAllowButtonTop - 6 - 74;
constexpr int kRefusedTitleTop = kRefusedListTop - 4 - 16;

// Columns of a refused device's line: time, address, device type.
constexpr int kRefusedTimeWidth = 60;
constexpr int kRefusedAddressWidth = 100;

// A linear search of the twelve pieces. A control not among them gets the first piece, the state
// text, so callers pass only this window's controls.
[[nodiscard]] const Piece& PieceOf(int control) {
  for (const Piece& piece : kPieces) {
    if (piece.control == control) return piece;
  }
  return kPieces[0];
}

// The code centred in the window's backdrop, module for module as the generator made it for
// `dpi`, in the code's square at that DPI; the backdrop alone for no text.
[[nodiscard]] std::shared_ptr<const Image> CodePicture(const std::string& text, int dpi) {
  const Piece& piece = PieceOf(kConnectCodeView);
  // Only the square's size matters for the picture, not its position: the code area scaled to
  // `dpi`.
  const Rect square = ScaleRect({piece.x, 0, piece.width, piece.height}, dpi);
  Image area(square.width, square.height, kConnectBackdrop);
  // An empty text makes no code, leaving the plain backdrop; so does a text too long for any QR
  // code.
  if (const std::optional<Image> code = text.empty() ? std::nullopt : QrCodeImage(text, kQrMinimumWidth, dpi)) {
    // A code larger than the scaled square is returned alone, without backdrop, rather than being
    // cut.
    if (code->Width() > area.Width() || code->Height() > area.Height()) return std::make_shared<const Image>(*code);
    // Centring rounds down: a 231-pixel code in a 232-pixel square starts at (232 − 231) / 2 = 0.
    DrawOpaque(area, *code, (area.Width() - code->Width()) / 2, (area.Height() - code->Height()) / 2);
  }
  return std::make_shared<const Image>(std::move(area));
}

[[nodiscard]] std::string AddressLine(const UsableAddress& address) {
  std::string line = DottedAddress(address.address);
  // The network name is added in brackets only when known; otherwise the line is the bare dotted
  // address.
  if (!address.networkName.empty()) line += " (" + address.networkName + ")";
  return line;
}

[[nodiscard]] std::string DeviceLine(const RefusedDevice& device) {
  // The fields are tab-separated so that the list's time, address and device-type columns line up.
  return device.time + '\t' + DottedAddress(device.address) + '\t' + device.deviceType;
}

// The index of the entry whose address is `chosen`; else the first, or -1 for an empty list.
template <class Entry>
[[nodiscard]] int IndexOf(const std::vector<Entry>& entries, const std::optional<std::uint32_t>& chosen) {
  if (entries.empty()) return -1;
  // Without a choice, or when the chosen address is gone, the loop finds nothing and the first
  // entry stands in.
  for (std::size_t i = 0; chosen && i < entries.size(); ++i) {
    if (entries[i].address == *chosen) return static_cast<int>(i);
  }
  return 0;
}

// The user's choice in `list`, when it is no longer the one the window made (`shown`): a refresh
// that comes between the choice and its event must not undo it.
template <class Entry>
void AdoptChoice(Ui& ui, int list, const std::map<int, int>& shown, const std::vector<Entry>& entries,
                 std::optional<std::uint32_t>& chosen) {
  const auto made = shown.find(list);
  // Without an entry the window has not filled this list since it opened, so there is no index of
  // its own to compare with.
  if (made == shown.end()) return;
  const int index = ui.ListSelection(list);
  // Nothing selected (-1) or an index past the list of the last refresh is ignored; `entries` is
  // that list, whose indices match the control's items.
  if (index != made->second && index >= 0 && index < static_cast<int>(entries.size())) {
    chosen = entries[static_cast<std::size_t>(index)].address;
  }
}

}  // namespace

ConnectWindow::ConnectWindow(ConnectWindowSetup setup) : setup_(std::move(setup)) {}

void ConnectWindow::Open() {
  Ui& ui = setup_.ui;
  if (!open_) {
    // When the window cannot be opened, open_ stays false and the window is not brought to the
    // front.
    if (!ui.OpenOwnedWindow(kConnectWindow, connect_texts::kWindowTitle, kConnectClientWidth, kConnectClientHeight)) {
      return;
    }
    open_ = true;
    ui.SetWindowBackdrop(kConnectWindow, std::make_shared<const Image>(1, 1, kConnectBackdrop));
    CreateControls();
    // Fills and lays out the controls at once, adapters included, instead of waiting for the next
    // RefreshWhenDue.
    Refresh();
  }
  ui.BringWindowToFront(kConnectWindow);
}

void ConnectWindow::Close() {
  if (!open_) return;
  setup_.ui.CloseOwnedWindow(kConnectWindow);
  open_ = false;
  // The caches describe the closed window's controls; clearing them makes the next Open set every
  // text, list, position and visibility anew. The chosen addresses and last lists are kept, so a
  // reopened window returns to the same choices.
  texts_.clear();
  items_.clear();
  choices_.clear();
  visible_.clear();
  tops_.clear();
  code_.clear();
}

void ConnectWindow::CreateControls() {
  // Every control is made at top 0 and recorded as visible, so the first LayOut moves each shown
  // control into place and hides each one that is not shown.
  for (const Piece& piece : kPieces) {
    ControlPlan plan;
    plan.kind = piece.kind;
    plan.number = piece.control;
    plan.rect = {piece.x, 0, piece.width, piece.height};
    plan.centred = piece.centred;
    switch (piece.control) {
      case kConnectScanText:
        plan.text = connect_texts::kScanOrType;
        break;
      case kConnectCodeView:
        // The code view starts as the empty backdrop at the current DPI; ShowCode replaces it once
        // an address is known.
        plan.picture = CodePicture({}, setup_.ui.Dpi());
        plan.role = PictureRole::Graphic;
        break;
      case kConnectAddressList:
        plan.accessibleName.name = connect_texts::kAddressListName;
        break;
      case kConnectNoNetworkText:
        plan.text = connect_texts::kNoUsableAddress;
        break;
      case kConnectRefusedTitle:
        plan.text = connect_texts::kRefusedDevices;
        break;
      case kConnectRefusedList:
        // Fixed widths are given for the time and address columns only; the device-type column
        // gets none here.
        plan.columns = {{{}, kRefusedTimeWidth}, {{}, kRefusedAddressWidth}};
        plan.accessibleName.name = connect_texts::kRefusedDevices;
        break;
      case kConnectAllowButton:
        plan.text = connect_texts::kAllow;
        break;
      case kConnectNoneRefusedText:
        plan.text = connect_texts::kNoneRefused;
        break;
      default:
        break;
    }
    (void)setup_.ui.CreateControl(kConnectWindow, plan);
    visible_[piece.control] = true;
    tops_[piece.control] = 0;
  }
}

void ConnectWindow::RefreshWhenDue() {
  if (!open_) return;
  const std::chrono::steady_clock::time_point now = setup_.now();
  // The adapters are listed only when their own, longer pause has also passed; in between, Update
  // reuses addresses_.
  if (now >= nextRefresh_) Update(now >= nextAdapterList_);
}

void ConnectWindow::Update(bool listAdapters) {
  if (!open_) return;
  const std::chrono::steady_clock::time_point now = setup_.now();
  // The pause counts from this refresh whoever asked for it, so an Update driven by a control
  // event also pushes back the next timed one.
  nextRefresh_ = now + kRefreshPause;
  Ui& ui = setup_.ui;
  // This must come before ShowItems below resets each list's selection to the window's index;
  // otherwise a choice made since the last refresh would be overwritten before its event is
  // handled.
  AdoptChoice(ui, kConnectAddressList, choices_, addresses_, chosenAddress_);
  AdoptChoice(ui, kConnectRefusedList, choices_, devices_, chosenDevice_);
  if (listAdapters) {
    nextAdapterList_ = now + kAdapterPause;
    addresses_ = UsableAddresses(setup_.adapters.List());
  }

  const bool running = ServerRunning.load() != 0;
  // A stopped server shows the port it would start on, read from the main window's port spin box.
  const int port = running ? setup_.network.ServerPort() : ui.SpinValue(kPortSpin);
  // The words a screen reader gives the device picture in the main window, and as true to who
  // gets in as the access decision.
  ShowText(kConnectStateText, CurrentServerStateText(setup_.access, setup_.network));

  // When the chosen address is gone, IndexOf shows the first one but chosenAddress_ stays, so the
  // user's address is selected again if it returns.
  const int chosen = IndexOf(addresses_, chosenAddress_);
  // Port 0 of a stopped server is the system's choice still to come: no address to give yet.
  const bool addressKnown = chosen >= 0 && port > 0;
  std::string hostName;
  std::string warning;
  // The warning depends only on the shown address's network, so it is built even while the port is
  // 0 and no address is given.
  if (chosen >= 0) warning = PublicNetworkWarning(addresses_[static_cast<std::size_t>(chosen)]);
  // Without a known address, the address controls keep their last contents and LayOut below hides
  // them.
  if (addressKnown) {
    const std::string address = RemoteAddressText(addresses_[static_cast<std::size_t>(chosen)].address, port);
    ShowCode(address);
    ShowText(kConnectAddressText, address);
    std::vector<std::string> lines;
    for (const UsableAddress& usable : addresses_) lines.push_back(AddressLine(usable));
    ShowItems(kConnectAddressList, lines, chosen);
    hostName = HostNameAddressText(setup_.network.HostName(), port);
    ShowText(kConnectHostNameText, hostName);
  }
  ShowText(kConnectPublicWarning, warning);

  // Each device is checked against the current access settings, so a device let in by any other
  // means drops out of the list at the next refresh.
  devices_ = setup_.refused.NotAllowed([this](std::uint32_t address) { return DecideAccess(setup_.access, address); });
  const int device = IndexOf(devices_, chosenDevice_);
  // Unlike the address choice, the device choice follows the fallback: when the chosen device is
  // gone, the first listed device becomes the choice, and an empty list clears it.
  chosenDevice_ = device >= 0 ? std::optional(devices_[static_cast<std::size_t>(device)].address) : std::nullopt;
  std::vector<std::string> lines;
  for (const RefusedDevice& refused : devices_) lines.push_back(DeviceLine(refused));
  ShowItems(kConnectRefusedList, lines, device);

  // The address list is shown only when there is more than one address to choose from, and the
  // no-network text only when there is none at all.
  LayOut({{kConnectStateText, true},
          {kConnectScanText, addressKnown},
          {kConnectCodeView, addressKnown},
          {kConnectAddressText, addressKnown},
          {kConnectAddressList, addressKnown && addresses_.size() > 1},
          {kConnectHostNameText, addressKnown && !hostName.empty()},
          {kConnectNoNetworkText, addresses_.empty()},
          {kConnectPublicWarning, !warning.empty()},
          {kConnectRefusedTitle, true},
          {kConnectRefusedList, !devices_.empty()},
          {kConnectAllowButton, !devices_.empty()},
          {kConnectNoneRefusedText, devices_.empty()}});
}

bool ConnectWindow::HandleControl(int control) {
  if (!open_) return false;
  switch (control) {
    case kConnectAddressList:
    case kConnectRefusedList:
      // AdoptChoice at the start of Update takes up the list's new selection; the adapters are not
      // listed again for it.
      Update(false);
      return true;
    case kConnectAllowButton:
      AllowChosenDevice();
      return true;
    default:
      return false;
  }
}

void ConnectWindow::AllowChosenDevice() {
  Ui& ui = setup_.ui;
  // Nothing to allow while the refused list is empty.
  if (!chosenDevice_) return;
  const std::uint32_t address = *chosenDevice_;
  // Let in since the list was last shown (the user ticked "all", say): only the list is behind.
  if (DecideAccess(setup_.access, address)) {
    // Refreshing takes the device out of the list, since the access check now lets it in.
    Update(false);
    return;
  }
  // A ticked list switches the range off, and with it every device the range lets in.
  if (setup_.access.IsTicked(AccessMode::Range) && !setup_.access.IsTicked(AccessMode::List) &&
      ui.ShowMessage(texts::kProgramTitle, connect_texts::kRangeOffQuestion, MessageIcon::Question,
                     MessageButtons::YesNo) != MessageAnswer::Yes) {
    // Any answer but Yes leaves access unchanged. The question is asked only when the range alone
    // is ticked, because only then does ticking the list newly switch the range off.
    return;
  }
  // The refresh then reads the refused list again against the changed settings.
  setup_.allowInList(address);
  Update(false);
}

void ConnectWindow::ShowText(int control, const std::string& text) {
  // A control seen for the first time is always set, even to an empty text, so that the cache and
  // the control agree from then on.
  auto [shown, added] = texts_.try_emplace(control);
  if (!added && shown->second == text) return;
  shown->second = text;
  setup_.ui.SetText(control, text);
}

void ConnectWindow::ShowItems(int control, const std::vector<std::string>& items, int chosen) {
  auto [shown, added] = items_.try_emplace(control);
  if (added || shown->second != items) {
    shown->second = items;
    setup_.ui.SetListItems(control, items);
  }
  // The index is compared with the control's own selection, not the cache, so a differing user
  // choice is overwritten here; Update has already adopted it by this point. For an empty list, -1
  // is passed on to SelectListItem.
  if (setup_.ui.ListSelection(control) != chosen) setup_.ui.SelectListItem(control, chosen);
  // Recorded for AdoptChoice: a later selection that differs from this index is the user's.
  choices_[control] = chosen;
}

void ConnectWindow::ShowCode(const std::string& text) {
  // Only a changed address is encoded and drawn again, and the code's accessible name follows it.
  if (text == code_) return;
  code_ = text;
  setup_.ui.SetPicture(kConnectCodeView, CodePicture(text, setup_.ui.Dpi()));
  setup_.ui.SetAccessibleName(kConnectCodeView, {std::string(connect_texts::kCodeName) + text, {}});
}

void ConnectWindow::FollowDpiChange() {
  // The picture is rebuilt from the cached text at the new DPI; an empty code_ gives the plain
  // backdrop.
  if (open_) setup_.ui.SetPicture(kConnectCodeView, CodePicture(code_, setup_.ui.Dpi()));
}

void ConnectWindow::Place(int control, bool visible, int top) {
  // A hidden control is not moved and keeps its old top; when it is shown, the same call moves it
  // first.
  if (visible && tops_[control] != top) {
    setup_.ui.MoveControl(control, PieceOf(control).x, top);
    tops_[control] = top;
  }
  if (visible_[control] != visible) {
    setup_.ui.ShowControl(control, visible);
    visible_[control] = visible;
  }
}

void ConnectWindow::LayOut(const std::map<int, bool>& visible) {
  // With everything above shown: the state text is at 12, the scan text at 12 + 42 + 8 = 62, the
  // code at 62 + 28 + 8 = 98 and the address text at 98 + 232 + 8 = 338.
  int top = 12;
  for (int control : kFlowing) {
    // at() requires every control to be in the map; Update passes all twelve.
    const bool shown = visible.at(control);
    Place(control, shown, top);
    if (shown) top += PieceOf(control).height + kGap;
  }
  Place(kConnectRefusedTitle, visible.at(kConnectRefusedTitle), kRefusedTitleTop);
  Place(kConnectRefusedList, visible.at(kConnectRefusedList), kRefusedListTop);
  Place(kConnectAllowButton, visible.at(kConnectAllowButton), kAllowButtonTop);
  // The no-refusals text takes the list's top, since the two are never shown together.
  Place(kConnectNoneRefusedText, visible.at(kConnectNoneRefusedText), kRefusedListTop);
}

}  // namespace tv
