/*
 * Checks the POSIX adapter listing on the real host and the parsing of route-table text. The first
 * test reads the host's own interfaces, so it needs a loopback interface up. The second test puts
 * a tab-separated header line above each case's rows and compares the interface names that
 * DefaultRouteInterfaces returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connect/phone_addresses.h"
#include "platform/posix/network_adapters_posix.h"

namespace tv {
namespace {

// The first octet is in the lowest byte, so 127 sits in the low byte and 1 in the high byte.
constexpr std::uint32_t kLoopback = 127 | 1u << 24;  // 127.0.0.1

TEST(PosixNetworkAdaptersTest, LoopbackIsListedAsLoopbackAndNeverUsable) {
  PosixNetworkAdapters system;
  const std::vector<NetworkAdapter> adapters = system.List();
  bool loopbackFound = false;
  for (const NetworkAdapter& adapter : adapters) {
    // This listing fills in no network category or network name for any adapter.
    EXPECT_EQ(adapter.category, NetworkCategory::Unknown);
    EXPECT_TRUE(adapter.networkName.empty());
    for (std::uint32_t address : adapter.addresses) {
      if (address != kLoopback) continue;
      loopbackFound = true;
      EXPECT_TRUE(adapter.loopback);
      EXPECT_TRUE(adapter.up);
    }
  }
  EXPECT_TRUE(loopbackFound);
  // Whatever the host lists, no usable address may have 127 in its low byte, which holds the first
  // octet.
  for (const UsableAddress& usable : UsableAddresses(adapters)) EXPECT_NE(usable.address & 0xFFu, 127u);
}

TEST(DefaultRouteInterfacesTest, RoutesToEverywhereThatAreUp) {
  const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  struct Case {
    const char* what;
    std::string rows;
    std::vector<std::string> expected;
  };
  // The cases show the rules. A row counts only with destination and mask both 00000000 and with
  // the first flag bit set: flags 0001 and 0003 count, 0002 does not. Each interface comes once,
  // in first-seen order, and rows with missing fields or flags that are not hex are skipped.
  const Case cases[] = {
      {"no routes", "", {}},
      {"a default route through a gateway",
       "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
       "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n",
       {"eth0"}},
      {"a default route without a gateway (a point-to-point link)",
       "tun0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n",
       {"tun0"}},
      {"only the network's own route", "virbr0\t007AA8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", {}},
      {"a route that is not up", "eth1\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", {}},
      {"destination 0 with a mask is no default route",
       "eth2\t00000000\t0101A8C0\t0003\t0\t0\t0\t000000FF\t0\t0\t0\n",
       {}},
      {"several, each once, in order",
       "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
       "eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
       "wlan0\t00000000\t0201A8C0\t0003\t0\t0\t700\t00000000\t0\t0\t0\n",
       {"wlan0", "eth0"}},
      {"cut-off and garbled rows are skipped",
       "eth0\t00000000\n"
       "eth1\t00000000\t0101A8C0\tzz\t0\t0\t0\t00000000\t0\t0\t0\n"
       "eth2\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
       {"eth2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultRouteInterfaces(header + c.rows), c.expected) << c.what;
  // Even with no header line, empty text gives an empty list.
  EXPECT_TRUE(DefaultRouteInterfaces("").empty());
}

}  // namespace
}  // namespace tv
