/*
 * Tests the server's access decision, its admission check and its media commands against fake
 * settings and key ports. Ip packs the first octet into the lowest byte, so its raw value does not
 * order addresses; the range cases show that bounds compare in octet order through
 * AddressRangeKey. The access and admission cases tick the three boxes, type the range and link
 * typed rows into AddressRowList through Rows before asking DecideAccess. The admission test also
 * checks that AdmitsAnyone agrees with DecideAccess over a set of candidate clients.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fakes/fake_ports.h"
#include "fakes/fake_server_ports.h"
#include "server/access_control.h"
#include "server/admission.h"
#include "server/media_keys.h"

namespace tv {
namespace {

// Example: Ip(192, 168, 1, 20) is 192 | 168 << 8 | 1 << 16 | 20 << 24.
constexpr std::uint32_t Ip(int a, int b, int c, int d) {
  return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 | static_cast<std::uint32_t>(c) << 16 |
         static_cast<std::uint32_t>(d) << 24;
}

TEST(AddressRangeTest, KeysOrderAddressesOctetByOctet) {
  static_assert(AddressRangeKey(Ip(192, 168, 1, 20)) == 192168001020LL);
  static_assert(AddressRangeKey(0) == 0);
  static_assert(AddressRangeKey(Ip(255, 255, 255, 255)) == 255255255255LL);
  struct Case {
    std::uint32_t lower, upper, address;
    bool inside;
  };
  const std::uint32_t from = Ip(10, 0, 0, 200), to = Ip(10, 0, 1, 10);
  const Case cases[] = {
      {from, to, Ip(10, 0, 0, 255), true},
      {from, to, Ip(10, 0, 1, 0), true},
      {from, to, Ip(10, 0, 0, 199), false},
      {from, to, Ip(10, 0, 1, 11), false},
      {from, to, from, true},
      {from, to, to, true},
      {to, from, Ip(10, 0, 1, 0), false},  // bounds are never swapped
      {0, 0, 0, true},
      {0, 0, Ip(127, 0, 0, 1), false},
      {Ip(1, 2, 3, 4), Ip(1, 2, 3, 4), Ip(1, 2, 3, 4), true},
      {Ip(1, 2, 3, 4), Ip(1, 2, 3, 4), Ip(1, 2, 3, 5), false},
      {Ip(9, 255, 255, 255), Ip(11, 0, 0, 0), Ip(10, 200, 3, 1), true},
  };
  for (const Case& c : cases) EXPECT_EQ(AddressInRange(c.lower, c.upper, c.address), c.inside) << c.address;
}

// Rows as the address editor makes them, linked into the list for one test, their addresses typed.
struct Rows {
  // Sizing the vector once, up front, keeps the rows from moving, so the prev and next pointers
  // stay valid.
  Rows(fakes::FakeAccessSettings& settings, std::vector<std::uint32_t> addresses) : rows(addresses.size()) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      rows[i].addressField = 1000 + static_cast<int>(i);
      settings.TypeRowAddress(rows[i], addresses[i]);
      if (i > 0) {
        rows[i].prev = &rows[i - 1];
        rows[i - 1].next = &rows[i];
      }
    }
    // The list is global: its head is the first row, or null when no rows were given.
    AddressRowList = rows.empty() ? nullptr : &rows[0];
  }
  // Unlinking on destruction keeps the next test from seeing rows of a destroyed vector.
  ~Rows() { AddressRowList = nullptr; }
  std::vector<AddressRow> rows;
};

TEST(AccessControlTest, EachModeDecidesByItsOwnSettings) {
  fakes::FakeAccessSettings settings;
  const std::uint32_t client = Ip(192, 168, 1, 20);
  settings.TypeRange(Ip(192, 168, 1, 0), Ip(192, 168, 1, 99));
  struct Case {
    const char* name;
    bool all, list, range;
    std::vector<std::uint32_t> rows;
    std::uint32_t client;
    bool allowed;
  };
  // The cases show how the boxes rank. All admits whatever else is set, a ticked list decides
  // alone even with the range ticked, and a blank row matches only address 0.
  const Case cases[] = {
      {"no box", false, false, false, {client}, client, false},
      {"all", true, false, false, {}, client, true},
      {"all whatever the list", true, true, true, {Ip(1, 1, 1, 1)}, Ip(8, 8, 8, 8), true},
      {"list, empty", false, true, false, {}, client, false},
      {"list, listed", false, true, false, {Ip(1, 1, 1, 1), client}, client, true},
      {"list, not listed", false, true, false, {Ip(1, 1, 1, 1)}, client, false},
      {"list, blank row matches 0.0.0.0 only", false, true, false, {0}, 0, true},
      {"list, blank row", false, true, false, {0}, client, false},
      {"list and range: range not consulted", false, true, true, {Ip(1, 1, 1, 1)}, client, false},
      {"range, inside", false, false, true, {}, client, true},
      {"range, outside", false, false, true, {}, Ip(192, 168, 2, 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.Tick(c.all, c.list, c.range);
    // Built inside the loop, the rows are linked for this case only and unlinked at the end of the
    // iteration.
    Rows rows(settings, c.rows);
    EXPECT_EQ(DecideAccess(settings, c.client), c.allowed);
  }
}

TEST(AccessControlTest, BlankRangeAdmitsOnlyTheUnknownAddress) {
  fakes::FakeAccessSettings settings;
  settings.Tick(false, false, true);
  // Untyped range ends act as a blank range: address 0 passes and loopback does not.
  EXPECT_TRUE(DecideAccess(settings, 0));
  EXPECT_FALSE(DecideAccess(settings, Ip(127, 0, 0, 1)));
  // A change takes effect with the next decision.
  settings.TypeRange(0, Ip(127, 0, 0, 1));
  EXPECT_TRUE(DecideAccess(settings, Ip(127, 0, 0, 1)));
}

// Nothing is kept from one decision to the next: each change of a box, a row or a range end
// decides the very next request, either way.
TEST(AccessControlTest, AChangeDecidesTheNextRequest) {
  using Change = std::function<void(fakes::FakeAccessSettings&, AddressRow&)>;
  const std::uint32_t client = Ip(10, 0, 0, 5);
  struct Case {
    const char* name;
    Change before, after;
    bool allowedBefore;
  };
  const Case cases[] = {
      {"everybody ticked, then cleared", [](auto& s, auto&) { s.Tick(true, false, false); },
       [](auto& s, auto&) { s.Tick(false, false, false); }, true},
      {"list ticked, then everybody", [](auto& s, auto&) { s.Tick(false, true, false); },
       [](auto& s, auto&) { s.Tick(true, false, false); }, false},
      {"a row typed", [](auto& s, auto&) { s.Tick(false, true, false); },
       [&](auto& s, auto& row) { s.TypeRowAddress(row, client); }, false},
      {"a row changed away",
       [&](auto& s, auto& row) {
         s.Tick(false, true, false);
         s.TypeRowAddress(row, client);
       },
       [](auto& s, auto& row) { s.TypeRowAddress(row, Ip(10, 0, 0, 6)); }, true},
      {"the range's end moved",
       [](auto& s, auto&) {
         s.Tick(false, false, true);
         s.TypeRange(Ip(10, 0, 0, 1), Ip(10, 0, 0, 4));
       },
       [](auto& s, auto&) { s.TypeRange(Ip(10, 0, 0, 1), Ip(10, 0, 0, 5)); }, false},
      {"the range's start moved",
       [](auto& s, auto&) {
         s.Tick(false, false, true);
         s.TypeRange(Ip(10, 0, 0, 5), Ip(10, 0, 0, 9));
       },
       [](auto& s, auto&) { s.TypeRange(Ip(10, 0, 0, 6), Ip(10, 0, 0, 9)); }, true},
      {"the range's box cleared",
       [](auto& s, auto&) {
         s.Tick(false, false, true);
         s.TypeRange(0, Ip(255, 0, 0, 0));
       },
       [](auto& s, auto&) { s.Tick(false, false, false); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets fresh settings and a single blank row, so no earlier case leaves a state
    // behind.
    fakes::FakeAccessSettings settings;
    Rows rows(settings, {0});
    c.before(settings, rows.rows[0]);
    EXPECT_EQ(DecideAccess(settings, client), c.allowedBefore);
    c.after(settings, rows.rows[0]);
    EXPECT_EQ(DecideAccess(settings, client), !c.allowedBefore);
  }
}

// Whether the settings admit anyone is the access decision's own answer for every client with a
// known address: each case is checked against DecideAccess over the addresses that could be let in.
TEST(AdmissionTest, TheSettingsAdmitAnyoneExactlyWhenSomeKnownClientIsAllowed) {
  struct Case {
    const char* name;
    AdmissionInputs inputs;
    bool anyone;
  };
  const std::uint32_t a = Ip(192, 168, 1, 20), b = Ip(192, 168, 1, 40);
  // A blank range admits only address 0, which is not a known client, so it admits nobody. A start
  // of b above an end of a leaves the range empty.
  const Case cases[] = {
      {"no box", {false, false, false, {a}, a, b}, false},
      {"all", {true, false, false, {}, 0, 0}, true},
      {"list without rows", {false, true, false, {}, a, b}, false},
      {"list whose rows are all blank", {false, true, false, {0, 0}, a, b}, false},
      {"list with one filled row", {false, true, false, {0, a}, 0, 0}, true},
      {"list and range: the range is not consulted", {false, true, true, {0}, a, b}, false},
      {"range from a to b", {false, false, true, {}, a, b}, true},
      {"range of one address", {false, false, true, {}, a, a}, true},
      {"range left blank", {false, false, true, {}, 0, 0}, false},
      {"range whose start lies above its end", {false, false, true, {}, b, a}, false},
      {"range from blank up to a", {false, false, true, {}, 0, a}, true},
      {"range from 0.0.0.0 to 0.0.0.1", {false, false, true, {}, 0, Ip(0, 0, 0, 1)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AdmitsAnyone(c.inputs), c.anyone);

    // The same settings in the window, read back through the port and asked of the decision.
    fakes::FakeAccessSettings settings;
    settings.Tick(c.inputs.allowAll, c.inputs.allowList, c.inputs.allowRange);
    settings.TypeRange(c.inputs.rangeFrom, c.inputs.rangeTo);
    Rows rows(settings, c.inputs.listed);
    const AdmissionInputs read = ReadAdmissionInputs(settings);
    // Reading back keeps blank rows and their order, so the inputs match what was typed.
    EXPECT_EQ(read.listed, c.inputs.listed);
    EXPECT_EQ(AdmitsAnyone(read), c.anyone);
    // Both range ends and every listed row are candidates, so an admitting setting has a witness:
    // a range admits its own nonzero end, and a list its filled rows.
    std::vector<std::uint32_t> candidates = {a, b, Ip(0, 0, 0, 1), Ip(8, 8, 8, 8), Ip(255, 255, 255, 255)};
    candidates.insert(candidates.end(), c.inputs.listed.begin(), c.inputs.listed.end());
    candidates.insert(candidates.end(), {c.inputs.rangeFrom, c.inputs.rangeTo});
    bool someoneAllowed = false;
    for (std::uint32_t client : candidates) {
      // Address 0 is skipped because it stands for an unknown client, and the test counts only
      // known ones.
      someoneAllowed = someoneAllowed || (client != 0 && DecideAccess(settings, client));
    }
    EXPECT_EQ(someoneAllowed, c.anyone);
  }
}

TEST(MediaKeysTest, OnlyExactCommandsPressTheirKey) {
  struct Case {
    const char* query;
    std::vector<std::uint16_t> keys;
  };
  // Each command is exactly m= and a two-letter code. An extra parameter, an encoded equals sign,
  // an empty query or upper case presses nothing.
  const Case
      cases[] =
          {
              {"m=pp", {0xB3}}, {"m=bw", {0xB1}}, {"m=fw", {0xB0}}, {"m=st", {0xB2}},
              {"m=vu", {0xAF}}, {"m=vd", {0xAE}}, {"m=vm", {0xAD}}, {"m=pp&x=1", {}},
              {"m%3dpp", {}},   {"", {}},         {"m=PP", {}},  // the query arrives lowercased; an upper-case one is
                                                                 // not a command
          };
  for (const Case& c : cases) {
    // Each case gets fresh keys, so Pressed holds only this query's presses.
    fakes::FakeKeys keys;
    RunMediaCommand(c.query, keys);
    EXPECT_EQ(keys.Pressed(), c.keys) << c.query;
  }
}

}  // namespace
}  // namespace tv
