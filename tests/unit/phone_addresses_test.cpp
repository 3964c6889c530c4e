/*
 * Checks what the program can tell a phone. UsableAddresses turns a list of adapters into the
 * addresses worth showing. Other functions cover the address or host-name URL with its port rule,
 * the warning for a public network, and the server's state sentence. Adapter lists go through a
 * fake adapter source reset for each case; the text functions are called directly with each case's
 * values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/fake_network_adapters.h"
#include "connect/phone_addresses.h"
#include "connect/server_state_text.h"

namespace tv {
namespace {

// Packs four octets with the first in the lowest byte. Address(192, 168, 1, 20) is 0x1401A8C0.
constexpr std::uint32_t Address(int a, int b, int c, int d) {
  return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 | static_cast<std::uint32_t>(c) << 16 |
         static_cast<std::uint32_t>(d) << 24;
}

// By default an adapter is up, has a default gateway and is not loopback; it has no name or
// category.
NetworkAdapter Adapter(std::vector<std::uint32_t> addresses, bool gateway = true, bool up = true,
                       bool loopback = false) {
  NetworkAdapter adapter;
  adapter.up = up;
  adapter.loopback = loopback;
  adapter.hasDefaultGateway = gateway;
  adapter.addresses = std::move(addresses);
  return adapter;
}

// Keeps only the addresses, so cases compare the order and filtering without the network details.
std::vector<std::uint32_t> AddressesOf(const std::vector<UsableAddress>& usable) {
  std::vector<std::uint32_t> addresses;
  for (const UsableAddress& entry : usable) addresses.push_back(entry.address);
  return addresses;
}

TEST(UsableAddressesTest, OnlyReachableAddressesGatewayAdaptersFirst) {
  const std::uint32_t home = Address(192, 168, 1, 20);
  const std::uint32_t office = Address(10, 0, 0, 7);
  const std::uint32_t virtualBox = Address(192, 168, 56, 1);
  const std::uint32_t hyperV = Address(172, 22, 16, 1);
  struct Case {
    const char* what;
    std::vector<NetworkAdapter> adapters;
    std::vector<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"no adapters", {}, {}},
      {"loopback adapter", {Adapter({Address(127, 0, 0, 1)}, false, true, true)}, {}},
      {"127/8 on another adapter", {Adapter({Address(127, 5, 6, 7)})}, {}},
      {"the loopback adapter's other addresses", {Adapter({Address(10, 1, 1, 1)}, false, true, true)}, {}},
      {"link-local", {Adapter({Address(169, 254, 12, 34)})}, {}},
      {"169 outside link-local",
       {Adapter({Address(169, 253, 1, 1), Address(169, 255, 1, 1)})},
       {Address(169, 253, 1, 1), Address(169, 255, 1, 1)}},
      {"0.0.0.0", {Adapter({0})}, {}},
      {"adapter down", {Adapter({home}, true, false)}, {}},
      {"one address", {Adapter({home})}, {home}},
      {"without gateway still listed", {Adapter({virtualBox}, false)}, {virtualBox}},
      {"gateway adapters first, whatever the system's order",
       {Adapter({virtualBox}, false), Adapter({home}), Adapter({hyperV}, false), Adapter({office})},
       {home, office, virtualBox, hyperV}},
      {"an adapter's addresses in its order", {Adapter({office, home})}, {office, home}},
      {"a mix on one adapter",
       {Adapter({Address(169, 254, 1, 1), home, Address(127, 0, 0, 1), office}), Adapter({0, virtualBox}, false)},
       {home, office, virtualBox}},
      {"an address twice comes once, where it comes first",
       {Adapter({home}, false), Adapter({office, home}), Adapter({office})},
       {office, home}},
      {"broadcast-looking and odd addresses are the system's business",
       {Adapter({Address(192, 168, 1, 255), Address(255, 255, 255, 255)})},
       {Address(192, 168, 1, 255), Address(255, 255, 255, 255)}},
  };
  // One fake is reused; Set replaces its list for each case.
  fakes::FakeNetworkAdapters system;
  for (const Case& c : cases) {
    system.Set(c.adapters);
    EXPECT_EQ(AddressesOf(UsableAddresses(system.List())), c.expected) << c.what;
  }
}

TEST(UsableAddressesTest, EachAddressKeepsItsAdaptersNetwork) {
  NetworkAdapter cafe = Adapter({Address(10, 20, 30, 40)}, false);
  cafe.networkName = "Caf\351 WLAN";
  cafe.category = NetworkCategory::Public;
  NetworkAdapter home = Adapter({Address(192, 168, 1, 20), Address(192, 168, 1, 21)});
  home.networkName = "Zuhause";
  home.category = NetworkCategory::Private;
  const std::vector<UsableAddress> expected = {
      {Address(192, 168, 1, 20), "Zuhause", NetworkCategory::Private},
      {Address(192, 168, 1, 21), "Zuhause", NetworkCategory::Private},
      {Address(10, 20, 30, 40), "Caf\351 WLAN", NetworkCategory::Public},
  };
  // Each address carries its adapter's name and category, and the gateway adapter's two addresses
  // come before the café's, although listed after it.
  EXPECT_EQ(UsableAddresses({cafe, home}), expected);
}

TEST(AddressTextTest, PortOnlyWhenNot80) {
  struct Case {
    std::uint32_t address;
    int port;
    const char* expected;
  };
  // Only port 80, the HTTP default, is left out of the URL; any other port, 1 and 65535 included,
  // is written after a colon.
  const Case cases[] = {
      {Address(192, 168, 1, 20), 80, "http://192.168.1.20/"},
      {Address(192, 168, 1, 20), 8080, "http://192.168.1.20:8080/"},
      {Address(10, 0, 0, 7), 1, "http://10.0.0.7:1/"},
      {Address(10, 0, 0, 7), 65535, "http://10.0.0.7:65535/"},
      {Address(172, 16, 255, 254), 81, "http://172.16.255.254:81/"},
  };
  for (const Case& c : cases) EXPECT_EQ(RemoteAddressText(c.address, c.port), c.expected);
}

TEST(AddressTextTest, HostNameWithTheSamePortRule) {
  EXPECT_EQ(HostNameAddressText("WOHNZIMMER-PC", 80), "http://WOHNZIMMER-PC/");
  // On another port the name alone would lead the phone to port 80, where nobody answers.
  EXPECT_EQ(HostNameAddressText("WOHNZIMMER-PC", 8080), "http://WOHNZIMMER-PC:8080/");
  // Without a host name there is nothing to offer, so the text is empty on any port.
  EXPECT_EQ(HostNameAddressText("", 80), "");
  EXPECT_EQ(HostNameAddressText("", 8080), "");
}

TEST(PublicNetworkWarningTest, OnlyForAPublicNetwork) {
  const std::uint32_t address = Address(192, 168, 1, 20);
  EXPECT_EQ(PublicNetworkWarning({address, "Caf\351 WLAN", NetworkCategory::Public}),
            "Windows stuft das Netzwerk \"Caf\351 WLAN\" als \366ffentlich ein. Dort l\344sst die Windows-Firewall "
            "kein Handy herein. Stellen Sie das Netzwerk in den Windows-Einstellungen auf \"Privat\".");
  // Every category other than Public gives an empty warning.
  for (NetworkCategory category : {NetworkCategory::Private, NetworkCategory::Domain, NetworkCategory::Unknown}) {
    EXPECT_EQ(PublicNetworkWarning({address, "Zuhause", category}), "");
  }
}

TEST(ServerStateTextTest, StoppedNobodyAdmittedServing) {
  struct Case {
    bool running;
    int port;
    bool anyoneAdmitted;
    const char* expected;
  };
  // A stopped server gives the same sentence whatever the port and access. A running one names its
  // port and adds the hint only while nobody is admitted.
  const Case cases[] = {
      {false, 0, false, "Der Server ist aus. Dr\374cken Sie im Hauptfenster auf \"Server starten.\""},
      {false, 80, true, "Der Server ist aus. Dr\374cken Sie im Hauptfenster auf \"Server starten.\""},
      {true, 80, false,
       "Der Server l\344uft auf Port 80, aber noch hat niemand Zugriff. W\344hlen Sie im Hauptfenster, wer die "
       "Fernbedienung benutzen darf."},
      {true, 80, true, "Der Server l\344uft auf Port 80."},
      {true, 49731, true, "Der Server l\344uft auf Port 49731."},
      {true, 65535, false,
       "Der Server l\344uft auf Port 65535, aber noch hat niemand Zugriff. W\344hlen Sie im Hauptfenster, wer die "
       "Fernbedienung benutzen darf."},
  };
  for (const Case& c : cases) EXPECT_EQ(ServerStateText(c.running, c.port, c.anyoneAdmitted), c.expected);
}

}  // namespace
}  // namespace tv
