/*
 * Tests the address list's rules by running the program on fakes. Each control event is queued on
 * the fake UI and handled by one main-loop pass. The test then reads the global chain of rows
 * (AddressRowList) and the fake UI's records of message boxes, created controls, pictures and
 * accessible names. SetUp starts the program and TearDown frees the chain; the table test also
 * calls TearDown between cases so each case starts from an empty list. Rows are filled through the
 * fake's address typing, because the add rule refuses a new row while the bottom row reads 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "shared/ipv4.h"
#include "access_editor/address_list.h"
#include "app/main_window.h"
#include "app/program.h"
#include "shared/program_state.h"
#include "fakes/fake_program.h"

namespace tv {
namespace {

constexpr std::uint32_t Address(int a, int b, int c, int d) {
  return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 | static_cast<std::uint32_t>(c) << 16 |
         static_cast<std::uint32_t>(d) << 24;
}

TEST(DottedAddressTest, FirstOctetIsTheLowestByte) {
  EXPECT_EQ(DottedAddress(Address(192, 168, 1, 20)), "192.168.1.20");
  EXPECT_EQ(DottedAddress(0), "0.0.0.0");
  EXPECT_EQ(DottedAddress(0xFFFFFFFFu), "255.255.255.255");
  EXPECT_EQ(DottedAddress(Address(10, 0, 200, 7)), "10.0.200.7");
}

// The running program on fakes, driven by control events as the user raises them.
struct AddressListTest : ::testing::Test, fakes::ProgramHarness {
  // Made from the harness, so the fake ui that Press and the tests read is the one the program
  // runs on.
  Program program = Make();

  // Every test starts with the program up; a failed start stops the test before any event is
  // queued.
  void SetUp() override { ASSERT_TRUE(program.StartUp()); }
  void TearDown() override {
    // Rows live in a global chain that outlives the fixture. Each row's next link is taken by
    // std::exchange before the row is deleted. Resetting the head afterwards keeps the next test,
    // or the next table case, from walking freed rows.
    for (AddressRow* row = AddressRowList.load(); row;) delete std::exchange(row, row->next);
    AddressRowList = nullptr;
  }

  // One queued event and exactly one main-loop pass, so the press has been handled before the test
  // looks at the rows.
  void Press(int control) {
    ui.Queue({EventKind::Control, control});
    ASSERT_TRUE(program.MainLoopPass());
  }
  // A snapshot of the chain from head to tail. A pointer in it dangles once its row is removed, so
  // tests take a fresh snapshot after each removal.
  [[nodiscard]] static std::vector<AddressRow*> Rows() {
    std::vector<AddressRow*> rows;
    for (AddressRow* row = AddressRowList.load(); row; row = row->next) rows.push_back(row);
    return rows;
  }
  // Adds rows and fills each in, so that the next can be added.
  void AddFilledRows(int count) {
    // Each new row gets 10.0.0.n, where n is the row's 1-based count, so no row reads 0 and the
    // next press is not refused. For example, after the second press the bottom row holds
    // 10.0.0.2.
    for (int i = 0; i < count; ++i) {
      Press(kAddAddressButton);
      ui.TypeAddress(Rows().back()->addressField, Address(10, 0, 0, static_cast<int>(Rows().size())));
    }
  }
};

TEST_F(AddressListTest, AddButtonAppendsARowUnlessTheBottomRowIsEmpty) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> addresses;  // of the rows present, top to bottom
    bool added;
  };
  const std::uint32_t a = Address(10, 1, 2, 3), b = Address(192, 168, 0, 9);
  const Case cases[] = {
      {"an empty list", {}, true},
      {"one empty row", {0}, false},
      {"one filled row", {a}, true},
      // 0.0.0.0 typed over an address reads as 0, the same as an empty field.
      {"a filled row above one set to 0.0.0.0", {a, 0}, false},
      {"only a middle row empty", {a, 0, b}, true},
      {"all but the bottom row empty", {0, 0, b}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Frees the previous case's rows. Messages and created controls stay recorded across cases,
    // which is why their counts are taken just before the press.
    TearDown();
    AddFilledRows(static_cast<int>(c.addresses.size()));
    const std::vector<AddressRow*> before = Rows();
    // Rows are first filled so they can be added, then retyped to the case's values. This reaches
    // states such as an empty bottom row without hitting the refusal early.
    for (std::size_t i = 0; i < before.size(); ++i) ui.TypeAddress(before[i]->addressField, c.addresses[i]);
    const std::size_t messages = ui.messages.size();
    const std::size_t created = ui.creationOrder.size();

    Press(kAddAddressButton);

    const std::vector<AddressRow*> after = Rows();
    ASSERT_EQ(after.size(), before.size() + (c.added ? 1 : 0));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin())) << "the rows there stay as they were";
    if (c.added) {
      EXPECT_EQ(ui.messages.size(), messages);
      // An added row creates exactly three controls: its address field, its info button and its
      // remove button.
      EXPECT_EQ(ui.creationOrder.size(), created + 3);
      // The new row is linked after the old bottom row in both directions, or becomes the head
      // when the list was empty.
      EXPECT_EQ(after.back()->prev, before.empty() ? nullptr : before.back());
      if (!before.empty()) {
        EXPECT_EQ(before.back()->next, after.back());
      }
      EXPECT_EQ(after.back()->next, nullptr);
      EXPECT_EQ(ui.AddressValue(after.back()->addressField), 0u) << "a new row starts empty";
    } else {
      // A refusal shows exactly one message box and creates no control, so the bottom row stays
      // empty.
      ASSERT_EQ(ui.messages.size(), messages + 1);
      const fakes::ShownMessage& refusal = ui.messages.back();
      EXPECT_EQ(refusal.title, "Tastovolant");
      EXPECT_EQ(refusal.text, "Bevor ein neues IP-Feld erstellt wird, m\374ssen Sie das Vorherige ausf\374llen!");
      EXPECT_EQ(refusal.icon, MessageIcon::Information);
      EXPECT_EQ(refusal.buttons, MessageButtons::Ok);
      EXPECT_EQ(ui.creationOrder.size(), created) << "nothing else changes";
    }
  }
}

TEST_F(AddressListTest, AfterTheRefusalTypingAnAddressLetsTheNextRowCome) {
  // The first press adds an empty row. The second press is refused because that row still reads 0,
  // which leaves one row and one message.
  Press(kAddAddressButton);
  Press(kAddAddressButton);
  ASSERT_EQ(Rows().size(), 1u);
  ASSERT_EQ(ui.messages.size(), 1u);
  ui.TypeAddress(Rows()[0]->addressField, Address(127, 0, 0, 1));
  Press(kAddAddressButton);
  EXPECT_EQ(Rows().size(), 2u);
  EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(AddressListTest, RowControlsGetPlatformNumbersInThePaneWithTheirPictures) {
  AddFilledRows(3);
  std::set<int> numbers;
  for (const AddressRow* row : Rows()) {
    for (int control : {row->addressField, row->infoButton, row->removeButton}) {
      // Row controls must take numbers outside 1 to 17, so they never collide with those fixed
      // numbers.
      EXPECT_TRUE(control < 1 || control > 17) << control;
      EXPECT_EQ(ui.Control(control).window, kAddressListPane);
      numbers.insert(control);
    }
    EXPECT_EQ(ui.Control(row->addressField).plan.kind, ControlKind::AddressField);
    EXPECT_EQ(ui.Control(row->infoButton).picture, program.Images().Get(kInfoIconImage));
    EXPECT_EQ(ui.Control(row->removeButton).picture, program.Images().Get(kRemoveIconImage));
  }
  // Three rows of three controls give nine distinct numbers, so no number is reused between rows.
  EXPECT_EQ(numbers.size(), 9u);
  EXPECT_NE(program.Images().Get(kInfoIconImage), program.Images().Get(kRemoveIconImage));
}

TEST_F(AddressListTest, InfoBoxNumbersTheRowFromTheTopAndNamesItsAddress) {
  AddFilledRows(3);
  AddressRow* third = Rows()[2];
  ui.TypeAddress(third->addressField, Address(192, 168, 1, 20));
  network.names[Address(192, 168, 1, 20)] = "tablet.local";
  ui.TypeAddress(Rows()[1]->addressField, 0);

  Press(third->infoButton);
  Press(Rows()[1]->infoButton);
  // Removing the top row moves the third row up, so the last info box names it Field 2 while it
  // keeps its address and name.
  Press(Rows()[0]->removeButton);
  Press(third->infoButton);

  // Only the three info presses show a message; the remove press shows none.
  ASSERT_EQ(ui.messages.size(), 3u);
  const std::pair<std::string, std::string> expected[] = {
      {"Field 3", "IP-Adress is: 192.168.1.20\nHostname is: tablet.local"},
      {"Field 2", "IP-Adress is: 0.0.0.0\nHostname is: <unknown>"},          // an empty field, which nobody names
      {"Field 2", "IP-Adress is: 192.168.1.20\nHostname is: tablet.local"},  // one row above it is gone
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ui.messages[i].title, expected[i].first);
    EXPECT_EQ(ui.messages[i].text, expected[i].second);
    EXPECT_EQ(ui.messages[i].icon, MessageIcon::None);
    EXPECT_EQ(ui.messages[i].buttons, MessageButtons::Ok);
  }
  EXPECT_EQ(Rows().size(), 2u) << "the info button removes nothing";
}

TEST_F(AddressListTest, RemovingRowsRelinksTheChainAndDestroysTheirControls) {
  AddFilledRows(4);
  std::vector<AddressRow*> rows = Rows();
  const auto controlsOf = [](const AddressRow* row) {
    return std::vector<int>{row->addressField, row->infoButton, row->removeButton};
  };

  // The top row: the second becomes the head.
  const std::vector<int> topControls = controlsOf(rows[0]);
  // Removing the head makes the second row the new head, and its prev link must be cleared.
  Press(rows[0]->removeButton);
  EXPECT_EQ(AddressRowList.load(), rows[1]);
  EXPECT_EQ(rows[1]->prev, nullptr);
  for (int control : topControls) EXPECT_FALSE(ui.Has(control)) << control;

  // A middle row: its neighbours meet.
  Press(rows[2]->removeButton);
  EXPECT_EQ(Rows(), (std::vector<AddressRow*>{rows[1], rows[3]}));
  EXPECT_EQ(rows[1]->next, rows[3]);
  EXPECT_EQ(rows[3]->prev, rows[1]);

  // The bottom row, then the only one: the list is empty.
  Press(rows[3]->removeButton);
  EXPECT_EQ(rows[1]->next, nullptr);
  Press(rows[1]->removeButton);
  EXPECT_EQ(AddressRowList.load(), nullptr);
  // Once the last row is gone the add button moves back to the top of the pane.
  EXPECT_EQ(ui.Control(kAddAddressButton).y, 0);
  EXPECT_TRUE(ui.messages.empty());
}

// A reader names each row's controls by the row's number, as its info box numbers it: a row that
// moves up when one above it goes is renamed; rows above it keep their names.
TEST_F(AddressListTest, RowsAreNamedByTheirNumberAndRenamedWhenOneAboveGoes) {
  AddFilledRows(3);
  const auto names = [&](const AddressRow& row) {
    return std::vector<std::string>{ui.Control(row.addressField).accessibleName.name,
                                    ui.Control(row.infoButton).accessibleName.name,
                                    ui.Control(row.removeButton).accessibleName.name};
  };
  EXPECT_EQ(names(*Rows()[2]), (std::vector<std::string>{"IP-Feld 3", "Info zu IP-Feld 3", "IP-Feld 3 entfernen"}));
  EXPECT_EQ(ui.Control(Rows()[2]->addressField).accessibleName.parts.at(3), "IP-Feld 3, 4 von 4");
  // Taken before the removal, so any renaming of the top row, which sits above the removed one,
  // would show up as an extra name change.
  const int firstRenames = ui.Control(Rows()[0]->addressField).nameChanges;
  Press(Rows()[1]->removeButton);
  ASSERT_EQ(Rows().size(), 2u);
  EXPECT_EQ(names(*Rows()[0]), (std::vector<std::string>{"IP-Feld 1", "Info zu IP-Feld 1", "IP-Feld 1 entfernen"}));
  EXPECT_EQ(ui.Control(Rows()[0]->addressField).nameChanges, firstRenames);
  EXPECT_EQ(names(*Rows()[1]), (std::vector<std::string>{"IP-Feld 2", "Info zu IP-Feld 2", "IP-Feld 2 entfernen"}));
  EXPECT_EQ(ui.Control(Rows()[1]->addressField).accessibleName.parts.at(0), "IP-Feld 2, 1 von 4");
}

TEST_F(AddressListTest, OtherControlEventsLeaveTheRowsAlone) {
  AddFilledRows(2);
  const std::vector<AddressRow*> rows = Rows();
  // None of these numbers is a row control or the add button, so the list rule must leave the rows
  // and their controls alone.
  for (int control : {kAllowAllBox, kAllowListBox, kAddressScroll, 0, 5000}) Press(control);
  EXPECT_EQ(Rows(), rows);
  for (const AddressRow* row : rows) EXPECT_TRUE(ui.Has(row->removeButton));
}

TEST(AddressListWithoutPaneTest, AddingMakesNoRowWhenItsControlsCannotBeCreated) {
  fakes::ProgramHarness harness;
  // The pane cannot open, so an add press has nowhere to create controls. The rule must then make
  // no row and show no message.
  harness.ui.failOpenPane = true;
  Program program = harness.Make();
  ASSERT_TRUE(program.StartUp());
  harness.ui.Queue({EventKind::Control, kAddAddressButton});
  ASSERT_TRUE(program.MainLoopPass());
  EXPECT_EQ(AddressRowList.load(), nullptr);
  EXPECT_TRUE(harness.ui.messages.empty());
  EXPECT_EQ(harness.threads.size(), 2u) << "no pane, no scroller";
}

}  // namespace
}  // namespace tv
