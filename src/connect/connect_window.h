#pragma once
// The window "Tastovolant - Handy verbinden": whether the server runs and on which port, the
// address a phone reaches it at as a QR code and as text, the PC's other usable addresses and its
// host name, why Windows may keep phones out, and the devices the server refused, one of which the
// user may let in with one click. It lives on the main thread: the main loop opens and closes it,
// hands it its controls' events and lets it refresh itself while it is open.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "connect/phone_addresses.h"
#include "connect/refused_devices.h"
#include "platform/image.h"
#include "platform/network.h"
#include "platform/network_adapters.h"
#include "platform/ui.h"
#include "server/access_settings.h"

namespace tv {

inline constexpr int kConnectClientWidth = 400;
inline constexpr int kConnectClientHeight = 648;
// The square the code is shown in, centred: the widest code of an address with a port (version 2
// at 7 pixels a module) is 231 pixels wide.
inline constexpr int kConnectCodeArea = 232;
inline constexpr Rgba kConnectBackdrop{240, 240, 240, 255};

struct ConnectWindowSetup {
  Ui& ui;
  AccessSettings& access;  // whom the server lets in now
  Network& network;        // the port the server listens on, the PC's host name
  NetworkAdapters& adapters;
  RefusedDevices& refused;
  // Lets a device in through the allowed-address list: puts the address into the list and ticks
  // the list's box by that box's rule.
  std::function<void(std::uint32_t address)> allowInList;
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

class ConnectWindow {
 public:
  // How long what the window shows may lag behind the program.
  static constexpr std::chrono::milliseconds kRefreshPause{300};
  // And behind the PC's adapters, which take the system some milliseconds (about ten under Wine)
  // to list: asked less often, so that the main loop's passes are held up less.
  static constexpr std::chrono::milliseconds kAdapterPause{900};

  explicit ConnectWindow(ConnectWindowSetup setup);

  // Opens the window, or brings the open one to the front.
  void Open();
  // Closes only this window (its close box, Esc); the program goes on.
  void Close();
  [[nodiscard]] bool IsOpen() const { return open_; }

  // The main loop's call on every pass while the window is open: once kRefreshPause has passed
  // since the last refresh, reads the program's state afresh, and the adapters too once
  // kAdapterPause has passed since they were last listed.
  void RefreshWhenDue();
  // Reads everything the window shows afresh (server, boxes, rows, adapters, refusals) and
  // changes what differs.
  void Refresh() { Update(true); }

  // After a change of the display's DPI: the code made anew for it, when the window is open.
  void FollowDpiChange();

  // A control event; false when the control is none of this window's.
  bool HandleControl(int control);

 private:
  void Update(bool listAdapters);
  void CreateControls();
  void AllowChosenDevice();
  void ShowText(int control, const std::string& text);
  void ShowItems(int control, const std::vector<std::string>& items, int chosen);
  void ShowCode(const std::string& text);
  void Place(int control, bool visible, int top);
  void LayOut(const std::map<int, bool>& visible);

  ConnectWindowSetup setup_;
  bool open_ = false;
  std::chrono::steady_clock::time_point nextRefresh_{};
  std::chrono::steady_clock::time_point nextAdapterList_{};
  // The user's choices, kept while the lists change under them.
  std::optional<std::uint32_t> chosenAddress_;
  std::optional<std::uint32_t> chosenDevice_;
  // What the lists hold now, by index.
  std::vector<UsableAddress> addresses_;
  std::vector<RefusedDevice> devices_;
  // What the controls show now, so that only what changed is set again.
  std::map<int, std::string> texts_;
  std::map<int, std::vector<std::string>> items_;
  std::map<int, int> choices_;  // the index each list was last set to
  std::map<int, bool> visible_;
  std::map<int, int> tops_;
  std::string code_;
};

}  // namespace tv
