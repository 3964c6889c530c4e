/*
 * Tests the connect window, first on its own and then wired into the whole program. ConnectFixture
 * builds a ConnectWindow over fake UI, network, adapter and refused-device objects, with a clock
 * the test moves by hand and a callback that records every address let in. ProgramConnect instead
 * drives a full Program through ProgramHarness, queuing UI events and running single main-loop
 * passes. Both fixtures share the global ServerRunning and reset it, and ProgramConnect also frees
 * the global AddressRowList. Most tests open the window first, then change fake state, then call
 * Refresh, RefreshWhenDue or HandleControl before reading the controls back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/server_controls.h"
#include "connect/connect_window.h"
#include "fakes/fake_network_adapters.h"
#include "fakes/fake_ports.h"
#include "fakes/fake_program.h"
#include "fakes/fake_ui.h"
#include "shared/dpi_scale.h"
#include "shared/program_state.h"
#include "unit/zbar_reader.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

// Packs four octets with the first in the lowest byte, so Address(192, 168, 1, 20) is 0xC0 | 0xA8
// << 8 | 0x01 << 16 | 0x14 << 24 = 0x1401A8C0. It is constexpr so the address constants below can
// be compile-time values.
constexpr std::uint32_t Address(int a, int b, int c, int d) {
  return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 | static_cast<std::uint32_t>(c) << 16 |
         static_cast<std::uint32_t>(d) << 24;
}

// kHome, kPhone and kTablet share the 192.168.1.x subnet. kVirtualBox lies on another subnet and
// is usually built without a gateway, so it sorts after kHome.
constexpr std::uint32_t kHome = Address(192, 168, 1, 20);
constexpr std::uint32_t kVirtualBox = Address(192, 168, 56, 1);
constexpr std::uint32_t kPhone = Address(192, 168, 1, 31);
constexpr std::uint32_t kTablet = Address(192, 168, 1, 32);
constexpr const char* kIPhone = "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15";
// The state line for a stopped server. The refresh test compares against it to tell whether a
// refresh has happened yet.
const std::string kStoppedLine = "Der Server ist aus. Dr\374cken Sie im Hauptfenster auf \"Server starten.\"";
constexpr const char* kAndroid = "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36";

// Builds an adapter that is up. It defaults to having a default gateway, no network name and an
// Unknown category, which is the plainest adapter that still yields a usable address in the tests.
NetworkAdapter Adapter(std::vector<std::uint32_t> addresses, bool gateway = true, std::string network = {},
                       NetworkCategory category = NetworkCategory::Unknown) {
  NetworkAdapter adapter;
  adapter.up = true;
  adapter.hasDefaultGateway = gateway;
  adapter.addresses = std::move(addresses);
  adapter.networkName = std::move(network);
  adapter.category = category;
  return adapter;
}

// Marked as loopback and without a gateway. The first test expects its address never to be offered
// to a phone.
NetworkAdapter Loopback() {
  NetworkAdapter adapter = Adapter({Address(127, 0, 0, 1)}, false);
  adapter.loopback = true;
  return adapter;
}

// The connect window on its own, over the main window's controls, with a clock the test moves.
struct ConnectFixture : ::testing::Test {
  // Members are constructed in declaration order, so window is declared last: everything it is
  // given already exists when it is built.
  fakes::FakeUi ui;
  WindowAccessSettings access{ui};
  fakes::FakeNetwork network;
  fakes::FakeNetworkAdapters adapters;
  // Counts the times the refused list asked for the time. Each record therefore stamps one second
  // later than the one before: the first is 10:00:00 and the second 10:00:01, as the refused-list
  // test expects.
  int refusals = 0;
  RefusedDevices refused{[this] { return TimeOfDay{10, 0, refusals++}; }};
  // Collects every address the window passes to its allow callback. The allowing tests compare it
  // with the device they chose.
  std::vector<std::uint32_t> letIn;
  // The injected clock starts at the default time point and only moves when a test adds to it.
  // This makes the kRefreshPause and kAdapterPause boundaries exact.
  std::chrono::steady_clock::time_point now{};
  ConnectWindow window{{ui, access, network, adapters, refused,
                        [this](std::uint32_t address) { letIn.push_back(address); }, [this] { return now; }}};

  // Creates the main window and its controls because the tests set the port spin, the allow boxes
  // and the range fields there. ServerRunning is global, so it is cleared here and again in
  // TearDown to keep tests apart.
  void SetUp() override {
    ASSERT_TRUE(ui.OpenMainWindow("main", kMainClientWidth, kMainClientHeight));
    ASSERT_TRUE(ui.OpenPane(kAddressListPane, kAddressPaneRect, "pane", "pane"));
    CreateMainWindowControls(ui, ImageTable{});
    ServerRunning = 0;
  }
  void TearDown() override { ServerRunning = 0; }

  // Checks Has first, so a control that was never created counts as not shown instead of being
  // looked up.
  [[nodiscard]] bool Shown(int control) { return ui.Has(control) && ui.Control(control).shown; }
  [[nodiscard]] std::string Text(int control) { return ui.Control(control).text; }
  [[nodiscard]] std::vector<std::string> Items(int control) { return ui.Control(control).items; }
  // Reads the QR picture back with zbar and returns an empty string when no picture is set. The
  // tests expect the decoded text to be the address followed by a newline.
  [[nodiscard]] std::string Code() {
    const fakes::FakeControl code = ui.Control(kConnectCodeView);
    return code.picture ? DecodeWithZbar(*code.picture, "connect_window") : std::string();
  }
};

TEST_F(ConnectFixture, TheAddressPartShowsWhatAPhoneCanReach) {
  // The address list belongs to the shown set only when there are two or more reachable addresses.
  // That is why kWithList differs from kAddressPart by that one control.
  const std::set<int> kAddressPart = {kConnectScanText, kConnectCodeView, kConnectAddressText, kConnectHostNameText};
  const std::set<int> kWithList = {kConnectScanText, kConnectCodeView, kConnectAddressText, kConnectAddressList,
                                   kConnectHostNameText};
  struct Case {
    const char* what;
    std::vector<NetworkAdapter> adapters;
    bool running;
    int spin, serverPort;
    std::string hostName;
    std::set<int> shown;  // of the address part and the no-network text
    std::string address, hostAddress;
    std::vector<std::string> list;
  };
  // spin is the port field's value and serverPort the port the running server reports. While
  // running, serverPort is what appears, so spin 0 with serverPort 49731 gives :49731. While
  // stopped, the spin's port appears, and a stopped spin of 0 shows neither the address part nor
  // the no-network text. Port 80 is left out of the URL.
  const Case cases[] = {
      {"no adapter", {}, true, 80, 80, "pc", {kConnectNoNetworkText}, "", "", {}},
      {"only loopback and link-local",
       {Loopback(), Adapter({Address(169, 254, 7, 7)})},
       true,
       80,
       80,
       "pc",
       {kConnectNoNetworkText},
       "",
       "",
       {}},
      {"one address on port 80",
       {Adapter({kHome})},
       true,
       80,
       80,
       "pc",
       kAddressPart,
       "http://192.168.1.20/",
       "http://pc/",
       {}},
      {"two, the one with a gateway first",
       {Adapter({kVirtualBox}, false), Adapter({kHome}, true, "Heimnetz")},
       true,
       8080,
       8080,
       "pc",
       kWithList,
       "http://192.168.1.20:8080/",
       "http://pc:8080/",
       {"192.168.1.20 (Heimnetz)", "192.168.56.1"}},
      {"the system's choice of port",
       {Adapter({kHome})},
       true,
       0,
       49731,
       "pc",
       kAddressPart,
       "http://192.168.1.20:49731/",
       "http://pc:49731/",
       {}},
      {"stopped: the port the field names",
       {Adapter({kHome})},
       false,
       8080,
       0,
       "pc",
       kAddressPart,
       "http://192.168.1.20:8080/",
       "http://pc:8080/",
       {}},
      {"stopped at port 0: no port to give yet", {Adapter({kHome})}, false, 0, 0, "pc", {}, "", "", {}},
      {"no host name",
       {Adapter({kHome})},
       true,
       80,
       80,
       "",
       {kConnectScanText, kConnectCodeView, kConnectAddressText},
       "http://192.168.1.20/",
       "",
       {}},
  };
  // The same window object is opened and closed for every case. Each case sets all of its inputs
  // before Open.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    adapters.Set(c.adapters);
    ServerRunning = c.running ? 1 : 0;
    ui.TypeSpin(kPortSpin, c.spin);
    network.serverPort = c.serverPort;
    network.hostName = c.hostName;
    window.Open();
    // Gathers which of the six controls are shown and compares the whole set. An extra shown
    // control fails the case as surely as a missing one.
    std::set<int> shown;
    for (int control : {kConnectScanText, kConnectCodeView, kConnectAddressText, kConnectAddressList,
                        kConnectHostNameText, kConnectNoNetworkText}) {
      if (Shown(control)) shown.insert(control);
    }
    EXPECT_EQ(shown, c.shown);
    // An empty expected string skips its checks, since those cases show no address or no host
    // name.
    if (!c.address.empty()) {
      EXPECT_EQ(Text(kConnectAddressText), c.address);
      EXPECT_EQ(Code(), c.address + "\n");
    }
    if (!c.hostAddress.empty()) {
      EXPECT_EQ(Text(kConnectHostNameText), c.hostAddress);
    }
    if (!c.list.empty()) {
      EXPECT_EQ(Items(kConnectAddressList), c.list);
      // Selection 0 means the first listed address, the one with a gateway, is the one shown by
      // default.
      EXPECT_EQ(ui.Control(kConnectAddressList).selection, 0);
    }
    window.Close();
  }
}

TEST_F(ConnectFixture, TheStateLineSaysWhetherTheSettingsAdmitAnyone) {
  struct Case {
    const char* what;
    bool running;
    int serverPort;
    void (*settings)(fakes::FakeUi&);
    std::string line;
  };
  // Leaves every allow box unticked and both range fields blank after the reset in the loop.
  const auto nothing = [](fakes::FakeUi&) {};
  const Case cases[] = {
      {"stopped", false, 0, nothing, "Der Server ist aus. Dr\374cken Sie im Hauptfenster auf \"Server starten.\""},
      {"running, nobody ticked", true, 8080, nothing,
       "Der Server l\344uft auf Port 8080, aber noch hat niemand Zugriff. W\344hlen Sie im Hauptfenster, wer die "
       "Fernbedienung benutzen darf."},
      {"running, list ticked but empty", true, 8080, [](fakes::FakeUi& ui) { ui.SetChecked(kAllowListBox, true); },
       "Der Server l\344uft auf Port 8080, aber noch hat niemand Zugriff. W\344hlen Sie im Hauptfenster, wer die "
       "Fernbedienung benutzen darf."},
      {"serving everybody", true, 49731, [](fakes::FakeUi& ui) { ui.SetChecked(kAllowAllBox, true); },
       "Der Server l\344uft auf Port 49731."},
      {"serving a range", true, 80,
       [](fakes::FakeUi& ui) {
         ui.SetChecked(kAllowRangeBox, true);
         ui.TypeAddress(kRangeFromField, Address(192, 168, 1, 10));
         ui.TypeAddress(kRangeToField, Address(192, 168, 1, 40));
       },
       "Der Server l\344uft auf Port 80."},
      // The device picture shows serving here, but the range admits nobody: the words tell the truth.
      {"range ticked, its fields blank", true, 80, [](fakes::FakeUi& ui) { ui.SetChecked(kAllowRangeBox, true); },
       "Der Server l\344uft auf Port 80, aber noch hat niemand Zugriff. W\344hlen Sie im Hauptfenster, wer die "
       "Fernbedienung benutzen darf."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fake UI keeps control state across cases. Every box is unticked and both range fields
    // are zeroed before each case applies its own settings.
    for (int box : {kAllowAllBox, kAllowListBox, kAllowRangeBox}) ui.SetChecked(box, false);
    for (int field : {kRangeFromField, kRangeToField}) ui.TypeAddress(field, 0);
    c.settings(ui);
    ServerRunning = c.running ? 1 : 0;
    network.serverPort = c.serverPort;
    window.Open();
    EXPECT_EQ(Text(kConnectStateText), c.line);
    window.Close();
  }
}

TEST_F(ConnectFixture, OnlyAPublicNetworkIsWarnedOf) {
  struct Case {
    const char* what;
    NetworkAdapter adapter;
    std::string warning;  // empty: none shown
  };
  const Case cases[] = {
      {"public", Adapter({kHome}, true, "Caf\351 WLAN", NetworkCategory::Public),
       "Windows stuft das Netzwerk \"Caf\351 WLAN\" als \366ffentlich ein. Dort l\344sst die Windows-Firewall kein "
       "Handy herein. Stellen Sie das Netzwerk in den Windows-Einstellungen auf \"Privat\"."},
      {"private", Adapter({kHome}, true, "Heimnetz", NetworkCategory::Private), ""},
      {"domain", Adapter({kHome}, true, "Firma", NetworkCategory::Domain), ""},
      // Wine names no network and so tells nothing.
      {"unknown", Adapter({kHome}), ""},
  };
  // A running server on port 80 keeps the address part shown, so only the adapter's category and
  // name vary between cases.
  ServerRunning = 1;
  network.serverPort = 80;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    adapters.Set({c.adapter});
    window.Open();
    EXPECT_EQ(Shown(kConnectPublicWarning), !c.warning.empty());
    if (!c.warning.empty()) {
      EXPECT_EQ(Text(kConnectPublicWarning), c.warning);
    }
    window.Close();
  }
}

TEST_F(ConnectFixture, ChoosingAnAddressShowsItsCodeAndTheChoiceOutlivesChangesOfTheList) {
  ServerRunning = 1;
  network.serverPort = 8080;
  adapters.Set({Adapter({kHome}), Adapter({kVirtualBox}, false)});
  window.Open();
  ASSERT_EQ(Code(), "http://192.168.1.20:8080/\n");

  // ChooseListItem only moves the fake selection. The window reacts only when HandleControl is
  // called for the list, which returns true once the event is handled.
  ui.ChooseListItem(kConnectAddressList, 1);
  ASSERT_TRUE(window.HandleControl(kConnectAddressList));
  EXPECT_EQ(Code(), "http://192.168.56.1:8080/\n");
  EXPECT_EQ(Text(kConnectAddressText), "http://192.168.56.1:8080/");

  // A new adapter comes first: the chosen address stays chosen, wherever it now stands.
  adapters.Set({Adapter({Address(10, 0, 0, 7)}), Adapter({kHome}), Adapter({kVirtualBox}, false)});
  window.Refresh();
  EXPECT_EQ(ui.Control(kConnectAddressList).selection, 2);
  EXPECT_EQ(Text(kConnectAddressText), "http://192.168.56.1:8080/");
  // It goes away: the first one is shown.
  adapters.Set({Adapter({Address(10, 0, 0, 7)}), Adapter({kHome})});
  // With the chosen address gone, the selection falls back to index 0, which is now 10.0.0.7. That
  // adapter has a gateway by default and so comes first.
  window.Refresh();
  EXPECT_EQ(ui.Control(kConnectAddressList).selection, 0);
  EXPECT_EQ(Code(), "http://10.0.0.7:8080/\n");
}

// On a display of another DPI the code's square grows with the window, and the code in it, centred
// on the window's colour, keeps modules of whole pixels; a change of the DPI makes it anew.
TEST_F(ConnectFixture, TheCodeIsMadeForTheDisplaysDpi) {
  // One adapter keeps the address, and so the code's content, the same at both DPIs. Only the
  // picture's size and module width change.
  adapters.Set({Adapter({kHome})});
  const auto expectCodeFor = [this](int dpi, int module) {
    SCOPED_TRACE(dpi);
    const std::shared_ptr<const Image> code = ui.Control(kConnectCodeView).picture;
    ASSERT_TRUE(code);
    // The code area is a square centred across the client width at the top, scaled for the DPI.
    // The picture must match it exactly so it is shown pixel for pixel.
    const Rect square =
        ScaleRect({(kConnectClientWidth - kConnectCodeArea) / 2, 0, kConnectCodeArea, kConnectCodeArea}, dpi);
    ASSERT_EQ(code->Width(), square.width);
    ASSERT_EQ(code->Height(), square.height);
    // Version 2 with its quiet zone: 33 modules across, centred.
    const int margin = (square.width - 33 * module) / 2;
    // Just left of the margin is the window's backdrop colour, and at the margin the white quiet
    // zone begins. This pins where the 33 modules start.
    EXPECT_EQ(code->At(margin - 1, square.height / 2), kConnectBackdrop);
    EXPECT_EQ(code->At(margin, square.height / 2), (Rgba{255, 255, 255, 255}));
    // Four quiet-zone modules lead to the finder pattern, which is seven modules wide. Black at
    // both its inner edges and white just outside proves every module is exactly module pixels
    // wide.
    const int finder = margin + 4 * module;  // the top-left finder pattern's corner
    EXPECT_EQ(code->At(finder, finder), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(code->At(finder - 1, finder), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(code->At(finder + 7 * module - 1, finder), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(code->At(finder + 7 * module, finder), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(Code(), "http://192.168.1.20/\n");
  };
  // At 144 DPI the expected module is 10 pixels. After FollowDpiChange to 120 it is 8, so the code
  // is rebuilt rather than kept.
  ui.dpi = 144;
  window.Open();
  expectCodeFor(144, 10);
  ui.dpi = 120;
  window.FollowDpiChange();
  expectCodeFor(120, 8);
  window.Close();
  // FollowDpiChange after Close must not recreate the controls of the closed window.
  window.FollowDpiChange();
  EXPECT_FALSE(ui.Has(kConnectCodeView)) << "a closed window is left closed";
}

TEST_F(ConnectFixture, RefusedDevicesNewestFirstUntilTheyAreAllowed) {
  window.Open();
  EXPECT_TRUE(Shown(kConnectRefusedTitle));
  EXPECT_TRUE(Shown(kConnectNoneRefusedText));
  EXPECT_FALSE(Shown(kConnectRefusedList));
  EXPECT_FALSE(Shown(kConnectAllowButton));

  // Two refusals stamped 10:00:00 and 10:00:01 by the fixture's clock. The list shows the newer
  // first, with time, address and device tab-separated, and selects the top row.
  refused.Record(kPhone, kIPhone);
  refused.Record(kTablet, kAndroid);
  window.Refresh();
  EXPECT_EQ(Items(kConnectRefusedList), (std::vector<std::string>{"10:00:01\t192.168.1.32\tLinux (Mozilla/5.0)",
                                                                  "10:00:00\t192.168.1.31\tiPhone (Mozilla/5.0)"}));
  EXPECT_EQ(ui.Control(kConnectRefusedList).selection, 0);
  EXPECT_TRUE(Shown(kConnectRefusedList));
  EXPECT_TRUE(Shown(kConnectAllowButton));
  EXPECT_FALSE(Shown(kConnectNoneRefusedText));

  // Everybody let in: nobody is refused any more.
  ui.SetChecked(kAllowAllBox, true);
  window.Refresh();
  EXPECT_TRUE(Items(kConnectRefusedList).empty());
  EXPECT_TRUE(Shown(kConnectNoneRefusedText));
}

TEST_F(ConnectFixture, AllowingAsksFirstOnlyWhenTheListWouldSwitchTheRangeOff) {
  struct Case {
    const char* what;
    bool range, list;
    MessageAnswer answer;
    bool asked, allowed;
  };
  // The question appears only when the range is ticked and the list is not. Answering No then lets
  // nobody in. When the list is already ticked, or nothing is ticked, the device is allowed
  // without asking.
  const Case cases[] = {
      {"nothing ticked", false, false, MessageAnswer::Yes, false, true},
      {"range only, yes", true, false, MessageAnswer::Yes, true, true},
      {"range only, no", true, false, MessageAnswer::No, true, false},
      {"range and list", true, true, MessageAnswer::No, false, true},
  };
  // Index 1 of the newest-first list is the older record, kPhone. That is why every allowed case
  // expects letIn to hold kPhone.
  refused.Record(kPhone, kIPhone);
  refused.Record(kTablet, kAndroid);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.messages.clear();
    letIn.clear();
    // The fake message box returns the queued answers in order, one per message shown.
    ui.answers = {c.answer};
    ui.SetChecked(kAllowRangeBox, c.range);
    ui.SetChecked(kAllowListBox, c.list);
    window.Open();
    // The older of the two, chosen by the user.
    ui.ChooseListItem(kConnectRefusedList, 1);
    ASSERT_TRUE(window.HandleControl(kConnectRefusedList));
    ASSERT_TRUE(window.HandleControl(kConnectAllowButton));
    // Exactly one message when asked and none otherwise, so an unexpected second prompt fails too.
    ASSERT_EQ(ui.messages.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(ui.messages[0].title, "Tastovolant");
      EXPECT_EQ(ui.messages[0].text,
                "Solange die Liste angekreuzt ist, gilt der IP-Bereich nicht. Das Ger\344t trotzdem erlauben?");
      EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
      EXPECT_EQ(ui.messages[0].icon, MessageIcon::Question);
    }
    EXPECT_EQ(letIn, c.allowed ? std::vector<std::uint32_t>{kPhone} : std::vector<std::uint32_t>{});
    window.Close();
  }
}

// The user's choice moves the selection before its list event arrives. A refresh that falls
// between them must keep index 1 rather than reset to 0, or the allow button would let in the
// wrong device.
TEST_F(ConnectFixture, ARefreshBetweenTheUsersChoiceAndItsEventKeepsTheChoice) {
  refused.Record(kPhone, kIPhone);
  refused.Record(kTablet, kAndroid);
  window.Open();
  ASSERT_EQ(ui.Control(kConnectRefusedList).selection, 0);
  ui.ChooseListItem(kConnectRefusedList, 1);
  // Moving the clock by exactly kRefreshPause makes RefreshWhenDue really refresh here.
  now += ConnectWindow::kRefreshPause;
  window.RefreshWhenDue();
  EXPECT_EQ(ui.Control(kConnectRefusedList).selection, 1);
  ASSERT_TRUE(window.HandleControl(kConnectRefusedList));
  ASSERT_TRUE(window.HandleControl(kConnectAllowButton));
  EXPECT_EQ(letIn, std::vector<std::uint32_t>{kPhone});
}

TEST_F(ConnectFixture, RefreshesEveryPauseWhileOpenTheAdaptersLessOftenAndNothingWhileClosed) {
  // While closed, RefreshWhenDue lists no adapters.
  window.RefreshWhenDue();
  EXPECT_EQ(adapters.Lists(), 0);
  // Opening lists the adapters once and starts both pauses from this moment.
  window.Open();
  EXPECT_EQ(adapters.Lists(), 1);
  ServerRunning = 1;
  network.serverPort = 8080;
  // One millisecond short of the pause, nothing is refreshed, so the line still reads stopped
  // although the server now runs. At exactly the pause the refresh happens, so the due test is
  // reaching, not passing, the pause.
  now += ConnectWindow::kRefreshPause - 1ms;
  window.RefreshWhenDue();
  EXPECT_EQ(Text(kConnectStateText), kStoppedLine);
  now += 1ms;
  window.RefreshWhenDue();
  EXPECT_NE(Text(kConnectStateText), kStoppedLine);
  EXPECT_EQ(adapters.Lists(), 1);
  // The adapters are listed again at the first refresh once their own pause has passed.
  const auto opened = now - ConnectWindow::kRefreshPause;
  now = opened + ConnectWindow::kAdapterPause - 1ms;
  window.RefreshWhenDue();
  EXPECT_EQ(adapters.Lists(), 1);
  now += ConnectWindow::kRefreshPause;
  window.RefreshWhenDue();
  EXPECT_EQ(adapters.Lists(), 2);
  // Nothing changed since: nothing is set again.
  EXPECT_EQ(ui.Control(kConnectStateText).textChanges, 2);
  EXPECT_EQ(ui.Control(kConnectCodeView).pictureChanges, 0);
  window.Close();
  // Even an hour after closing, a due check lists no adapters.
  now += 1h;
  window.RefreshWhenDue();
  EXPECT_EQ(adapters.Lists(), 2);
}

TEST_F(ConnectFixture, TheFullestWindowFitsWithNothingOverlapping) {
  ServerRunning = 1;
  // The largest port, a public network with a name, two addresses and one refusal together show
  // the most controls the window can hold.
  network.serverPort = 65535;
  adapters.Set({Adapter({Address(192, 168, 100, 200)}, true, "Caf\351", NetworkCategory::Public),
                Adapter({kVirtualBox}, false)});
  refused.Record(kPhone, kIPhone);
  window.Open();
  ASSERT_EQ(ui.ownedWindows.at(kConnectWindow).title, "Tastovolant - Handy verbinden");
  std::vector<Rect> placed;
  // Each shown control of the connect window must lie inside the client area. It must also be
  // apart from every earlier one: two rectangles are apart when one ends left of or above where
  // the other starts.
  for (const auto& [number, control] : ui.controls) {
    if (control.window != kConnectWindow || !control.shown) continue;
    const Rect rect{control.x, control.y, control.plan.rect.width, control.plan.rect.height};
    SCOPED_TRACE(number);
    EXPECT_GE(rect.x, 0);
    EXPECT_GE(rect.y, 0);
    EXPECT_LE(rect.x + rect.width, kConnectClientWidth);
    EXPECT_LE(rect.y + rect.height, kConnectClientHeight);
    for (const Rect& other : placed) {
      const bool apart = rect.x + rect.width <= other.x || other.x + other.width <= rect.x ||
                         rect.y + rect.height <= other.y || other.y + other.height <= rect.y;
      EXPECT_TRUE(apart);
    }
    placed.push_back(rect);
  }
  EXPECT_EQ(placed.size(), 10u);  // all but the texts for no network and for no refusal
  // The code is shown pixel for pixel, and wide enough for a phone's camera.
  EXPECT_GE(ui.Control(kConnectCodeView).picture->Width(), 200);
  EXPECT_EQ(Code(), "http://192.168.100.200:65535/\n");
}

// ---- wired into the program ---------------------------------------------------------------

struct ProgramConnect : ::testing::Test, fakes::ProgramHarness {
  // Rows live in the global AddressRowList, so they are freed after each test as well as
  // ServerRunning being cleared.
  void TearDown() override {
    ServerRunning = 0;
    FreeRows();
  }
  static void FreeRows() {
    // std::exchange moves row on to its next and hands back the old pointer, which is deleted.
    // Afterwards the head is nulled so the next program starts without rows.
    for (AddressRow* row = AddressRowList.load(); row;) delete std::exchange(row, row->next);
    AddressRowList = nullptr;
  }
  // One pass with `event`, and the pointer at (x, y) of the main window.
  bool Pass(Program& program, UiEvent event, int x = -1, int y = -1) {
    ui.Queue(event, {x, y, false});
    return program.MainLoopPass();
  }
  // Reads each row's address field from the fake UI in list order, with 0 for an empty row.
  [[nodiscard]] static std::vector<std::uint32_t> RowAddresses(Ui& ui) {
    std::vector<std::uint32_t> rows;
    for (const AddressRow* row = AddressRowList.load(); row; row = row->next) {
      rows.push_back(ui.AddressValue(row->addressField));
    }
    return rows;
  }
};

TEST_F(ProgramConnect, TheSystemMenuEntryAndAReleaseOverTheDevicePictureOpenIt) {
  struct Case {
    const char* what;
    UiEvent event;
    int x, y;
    bool opens;
  };
  const UiEvent release{EventKind::LeftButtonUp};
  // The picture cases probe its edges: x 80 to 220 and y 80 to 291 open the window, and one pixel
  // beyond any edge does not. The same release addressed to the connect window opens nothing,
  // because it is not the main window's.
  const Case cases[] = {
      {"menu entry", {EventKind::MenuEntry, kConnectMenuEntry}, -1, -1, true},
      {"another entry", {EventKind::MenuEntry, kConnectMenuEntry + 16}, -1, -1, false},
      {"picture's top left", release, 80, 80, true},
      {"picture's bottom right", release, 220, 291, true},
      {"picture's middle", release, 150, 200, true},
      {"left of it", release, 79, 150, false},
      {"right of it", release, 221, 150, false},
      {"below it", release, 150, 292, false},
      {"over the connect window", {EventKind::LeftButtonUp, 0, 0, kConnectWindow}, 150, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case builds its own harness and program, so the window always starts closed and the
    // menu check sees a fresh start.
    fakes::ProgramHarness harness;
    Program program = harness.Make();
    ASSERT_TRUE(program.StartUp());
    EXPECT_EQ(harness.ui.menuEntries,
              (std::vector<std::pair<int, std::string>>{{kConnectMenuEntry, "Handy verbinden..."}}));
    harness.ui.Queue(c.event, {c.x, c.y, false});
    EXPECT_TRUE(program.MainLoopPass());
    EXPECT_EQ(harness.ui.OwnedWindowOpen(kConnectWindow), c.opens);
  }
}

TEST_F(ProgramConnect, OpeningAgainBringsItForwardAndClosingLeavesTheProgramRunning) {
  Program program = Make();
  ASSERT_TRUE(program.StartUp());
  ASSERT_TRUE(Pass(program, {EventKind::MenuEntry, kConnectMenuEntry}));
  // The second request comes while the window is already open. It brings the window forward again
  // rather than opening a second one, hence one opening and two bring-to-fronts.
  ASSERT_TRUE(Pass(program, {EventKind::LeftButtonUp}, 100, 100));
  EXPECT_EQ(ui.ownedWindowsOpened, 1);
  EXPECT_EQ(ui.ownedWindows.at(kConnectWindow).broughtToFront, 2);
  EXPECT_TRUE(ui.ownedWindows.at(kConnectWindow).shown);

  // Closing the owned window destroys its controls but keeps the program running, since the pass
  // still returns true.
  EXPECT_TRUE(Pass(program, {EventKind::OwnedCloseRequest, 0, 0, kConnectWindow}));
  EXPECT_FALSE(ui.OwnedWindowOpen(kConnectWindow));
  EXPECT_FALSE(ui.Has(kConnectStateText));
  // Open anew, with its controls anew.
  ASSERT_TRUE(Pass(program, {EventKind::MenuEntry, kConnectMenuEntry}));
  EXPECT_EQ(ui.ownedWindowsOpened, 2);
  // A reopened window creates its state line anew, so it has been set only once.
  EXPECT_EQ(ui.Control(kConnectStateText).textChanges, 1);
  EXPECT_FALSE(Pass(program, {EventKind::CloseRequest}));
}

TEST_F(ProgramConnect, AReleaseOverTheConnectWindowTogglesNothingOfTheMainWindow) {
  Program program = Make();
  ASSERT_TRUE(program.StartUp());
  ASSERT_TRUE(Pass(program, {EventKind::MenuEntry, kConnectMenuEntry}));
  // Where the main window has the band of "all" and the logo, the connect window may lie above.
  ASSERT_TRUE(Pass(program, {EventKind::LeftButtonUp, 0, 0, kConnectWindow}, 400, 155));
  ASSERT_TRUE(Pass(program, {EventKind::LeftButtonUp, 0, 0, kConnectWindow}, 150, 50));
  EXPECT_FALSE(ui.IsChecked(kAllowAllBox));
  EXPECT_TRUE(shell.opened.empty());
}

TEST_F(ProgramConnect, PassesQueryNoAdapterWhileTheWindowIsClosed) {
  Program program = Make();
  ASSERT_TRUE(program.StartUp());
  // Two hundred passes with the window closed must not list adapters once.
  for (int pass = 0; pass < 200; ++pass) ASSERT_TRUE(program.MainLoopPass());
  EXPECT_EQ(adapters.Lists(), 0);
  ASSERT_TRUE(Pass(program, {EventKind::MenuEntry, kConnectMenuEntry}));
  const int atOpening = adapters.Lists();
  EXPECT_EQ(atOpening, 1);
  // Open, it refreshes itself within a second.
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  while (adapters.Lists() == atOpening && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(program.MainLoopPass());
    std::this_thread::sleep_for(3ms);
  }
  EXPECT_GT(adapters.Lists(), atOpening);
}

TEST_F(ProgramConnect, AllowingPutsTheAddressIntoTheListAndTicksIt) {
  constexpr std::uint32_t kOther = Address(192, 168, 1, 40);
  struct Case {
    const char* what;
    std::vector<std::uint32_t> rowsBefore;  // 0: an empty row
    std::vector<std::uint32_t> rowsAfter;
  };
  // 0 in rowsBefore makes an empty row. The phone fills an empty last row, gets a new row below a
  // filled last row, and only ticks the list box when a row already holds it.
  const Case cases[] = {
      {"no row yet: a new one", {}, {kPhone}},
      {"an empty last row takes it", {kOther, 0}, {kOther, kPhone}},
      {"a filled last row: a new one below", {0, kOther}, {0, kOther, kPhone}},
      {"a row holds it already: only ticked", {kPhone, kOther}, {kPhone, kOther}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fakes::ProgramHarness harness;
    fakes::FakeUi& ui = harness.ui;
    Program program = harness.Make();
    ASSERT_TRUE(program.StartUp());
    // Rows are added filled, as the add button wants them, and emptied afterwards.
    for (std::size_t i = 0; i < c.rowsBefore.size(); ++i) {
      ui.Press(kAddAddressButton);
      ASSERT_TRUE(program.MainLoopPass());
      const AddressRow* last = AddressRowList.load();
      while (last->next) last = last->next;
      ui.TypeAddress(last->addressField, Address(10, 0, 0, 1));
    }
    const AddressRow* row = AddressRowList.load();
    for (std::uint32_t address : c.rowsBefore) {
      ui.TypeAddress(row->addressField, address);
      row = row->next;
    }
    // Recording before opening puts one refusal on the list the window shows at opening.
    program.Refused().Record(kPhone, kIPhone);
    ui.ChooseMenuEntry(kConnectMenuEntry);
    ASSERT_TRUE(program.MainLoopPass());
    ASSERT_EQ(ui.Control(kConnectRefusedList).items.size(), 1u);

    // No range is ticked in any case, so allowing asks nothing and the list box ends up ticked.
    ui.Press(kConnectAllowButton);
    ASSERT_TRUE(program.MainLoopPass());
    EXPECT_EQ(RowAddresses(ui), c.rowsAfter);
    EXPECT_TRUE(ui.IsChecked(kAllowListBox));
    EXPECT_TRUE(ui.messages.empty());
    // Let in now, so no longer listed.
    EXPECT_TRUE(ui.Control(kConnectRefusedList).items.empty());
    EXPECT_TRUE(ui.Control(kConnectNoneRefusedText).shown);
    // Each case's program adds rows to the same global list, so they are freed here. TearDown only
    // runs once the whole test ends.
    FreeRows();
  }
}

TEST_F(ProgramConnect, WithOnlyTheRangeTickedNoMeansNothingChanges) {
  Program program = Make();
  ASSERT_TRUE(program.StartUp());
  // With only the range ticked, allowing must ask first. No leaves the rows, both boxes and the
  // refused list exactly as they were.
  ui.SetChecked(kAllowRangeBox, true);
  program.Refused().Record(kPhone, kIPhone);
  ASSERT_TRUE(Pass(program, {EventKind::MenuEntry, kConnectMenuEntry}));
  ui.answers = {MessageAnswer::No};
  ASSERT_TRUE(Pass(program, {EventKind::Control, kConnectAllowButton}));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(RowAddresses(ui).empty());
  EXPECT_FALSE(ui.IsChecked(kAllowListBox));
  EXPECT_TRUE(ui.IsChecked(kAllowRangeBox));
  EXPECT_EQ(ui.Control(kConnectRefusedList).items.size(), 1u);

  // Answering Yes on a second press adds the phone's row, ticks the list box and removes the
  // refusal.
  ui.answers = {MessageAnswer::Yes};
  ASSERT_TRUE(Pass(program, {EventKind::Control, kConnectAllowButton}));
  EXPECT_EQ(RowAddresses(ui), std::vector<std::uint32_t>{kPhone});
  EXPECT_TRUE(ui.IsChecked(kAllowListBox));
  EXPECT_TRUE(ui.Control(kConnectRefusedList).items.empty());
}

}  // namespace
}  // namespace tv
