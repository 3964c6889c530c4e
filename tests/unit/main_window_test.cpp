/*
 * Checks the main window that a started program builds on the fake harness. It compares each
 * control's kind, parent window, rectangle and creation order with kMainWindowLayout, checks that
 * every rectangle fits its window, and checks that pictures match their controls' sizes. It also
 * covers the screen-reader names and roles, each control's first state, and how the label pictures
 * are drawn over the backdrop. The access-mode tests write the boxes' checked states directly,
 * feed one click or pointer event, run one MainLoopPass and read the boxes back. The fixture
 * starts the program in SetUp, so every TEST_F begins with the window already built; the plain
 * TESTs use only layout constants or a harness of their own.
 */
#include <gtest/gtest.h>

#include "app/access_mode.h"
#include "app/label_pictures.h"
#include "app/main_window.h"
#include "app/program.h"
#include "fakes/fake_program.h"

namespace tv {
namespace {

// The Program is a member made by the harness, so each test gets a fresh program wired to fresh
// fakes.
struct MainWindowFixture : ::testing::Test, fakes::ProgramHarness {
  Program program = Make();

  // An ASSERT in SetUp ends the test when StartUp returns false, before any check reads controls
  // that were never made.
  void SetUp() override { ASSERT_TRUE(program.StartUp()); }
};

// True only for a rectangle of positive size lying wholly in a width by height area from 0,0. The
// right and bottom edges are exclusive: a width-10 rectangle at x 0 fits an area 10 wide, but at x
// 1 it does not.
bool Inside(const Rect& inner, int width, int height) {
  return inner.x >= 0 && inner.y >= 0 && inner.width > 0 && inner.height > 0 && inner.x + inner.width <= width &&
         inner.y + inner.height <= height;
}

TEST_F(MainWindowFixture, EveryControlIsBuiltAsItsRowSaysInTheTabOrder) {
  // Collects the layout's row numbers in table order, so the table itself can be compared with the
  // tab order below.
  std::vector<int> rows;
  for (const ControlPlace& place : kMainWindowLayout) {
    SCOPED_TRACE(place.number);
    rows.push_back(place.number);
    // A missing control stops this row here, before Control() is asked for it.
    ASSERT_TRUE(ui.Has(place.number));
    const fakes::FakeControl control = ui.Control(place.number);
    EXPECT_EQ(control.plan.kind, place.kind);
    EXPECT_EQ(control.window, place.window);
    EXPECT_EQ(control.plan.rect.x, place.rect.x);
    EXPECT_EQ(control.plan.rect.y, place.rect.y);
    EXPECT_EQ(control.plan.rect.width, place.rect.width);
    EXPECT_EQ(control.plan.rect.height, place.rect.height);
  }
  // Tab goes through the controls in the order they are made: logo, status view, port label, port,
  // server button, then each access mode's box and label, the address pane's scroll bar and add
  // button after the list's, the range's dash and fields, and the client log last.
  const std::vector<int> tabOrder = {7, 6, 5, 16, 17, 9, 1, 10, 2, 12, 13, 11, 3, 4, 14, 15, 8};
  EXPECT_EQ(rows, tabOrder);
  EXPECT_EQ(ui.creationOrder, tabOrder);
  // The address pane is a window of its own, opened at kAddressPaneRect and carrying its own
  // window text.
  EXPECT_TRUE(ui.paneOpen);
  EXPECT_EQ(ui.paneRect.x, kAddressPaneRect.x);
  EXPECT_EQ(ui.paneRect.y, kAddressPaneRect.y);
  EXPECT_EQ(ui.paneRect.width, kAddressPaneRect.width);
  EXPECT_EQ(ui.paneRect.height, kAddressPaneRect.height);
  EXPECT_EQ(ui.paneText, "Tastovolant_Mode2_Wnd");
}

// Needs no program: it checks only the layout constants, so a rectangle moved past an edge fails
// here even if nothing draws it.
TEST(MainWindowLayoutTest, EveryRectangleLiesInsideItsWindow) {
  EXPECT_TRUE(Inside(kAddressPaneRect, kMainClientWidth, kMainClientHeight)) << "the address pane";
  for (const ControlPlace& place : kMainWindowLayout) {
    SCOPED_TRACE(place.number);
    // Only two parents exist. Pane controls are measured against the pane's own size from 0,0,
    // because their rectangles are relative to the pane rather than to the main window.
    ASSERT_TRUE(place.window == kMainWindow || place.window == kAddressListPane);
    if (place.window == kMainWindow) {
      EXPECT_TRUE(Inside(place.rect, kMainClientWidth, kMainClientHeight));
    } else {
      EXPECT_TRUE(Inside(place.rect, kAddressPaneRect.width, kAddressPaneRect.height));
    }
  }
  for (const LabelBand& band : kLabelBands) {
    SCOPED_TRACE(band.box);
    EXPECT_TRUE(Inside(band.area, kMainClientWidth, kMainClientHeight));
  }
  EXPECT_TRUE(Inside(kLogoHotArea, kMainClientWidth, kMainClientHeight)) << "the logo's hot area";
}

TEST_F(MainWindowFixture, EveryPictureIsTheSizeOfItsControl) {
  struct Shown {
    int control, picture;
  };
  std::vector<Shown> shown;
  for (const ControlPlace& place : kMainWindowLayout) {
    // Only picture controls that name an image count; a picture control set to kNoImage shows
    // nothing and has no size to match.
    if (place.kind == ControlKind::Picture && place.picture != kNoImage) shown.push_back({place.number, place.picture});
  }
  ASSERT_EQ(shown.size(), 6u) << "the logo and the five labels";
  // The logo's other frames take the place of its first.
  shown.push_back({kLogoView, kLogoHover});
  shown.push_back({kLogoView, kLogoPressed});
  for (const Shown& s : shown) {
    SCOPED_TRACE(testing::Message() << "control " << s.control << ", picture " << s.picture);
    const Rect rect = PlaceOf(s.control).rect;
    // Checked before Get is dereferenced, so a missing image fails cleanly instead of reading
    // through a null result.
    ASSERT_TRUE(program.Images().Has(s.picture));
    EXPECT_EQ(program.Images().Get(s.picture)->Width(), rect.width);
    EXPECT_EQ(program.Images().Get(s.picture)->Height(), rect.height);
  }
  // Each label must hold the very image object in the program's table, compared by pointer, not
  // just an image of the same size.
  for (int label : {kPortLabel, kAllowAllLabel, kAllowListLabel, kAllowRangeLabel, kRangeDashLabel}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(ui.Control(label).picture, program.Images().Get(PlaceOf(label).picture)) << "the label shows its picture";
  }
}

// What a screen reader is told of each control: every control that shows no text of its own has a
// name, the boxes carry their labels' texts, and each picture says what it is.
TEST_F(MainWindowFixture, EveryControlIsDescribedForAScreenReader) {
  // One expected entry per control. A name of "" means the control's own text serves as its name,
  // and defaultAction says whether the plan carries a non-empty default action.
  struct Expected {
    int number;
    std::string name;  // empty: the control's own text speaks for it
    PictureRole role;  // pictures only
    bool defaultAction;
  };
  const std::string all = "Den Zugriff allen erlauben.", list = "Den Zugriff folgenden IPs erlauben:",
                    range = "Den Zugriff folgendem IP-Bereich erlauben:";
  const Expected table[] = {
      {kLogoView, "Webseite des Herstellers", PictureRole::Link, true},
      {kStatusView, "Der Server ist aus. Dr\374cken Sie im Hauptfenster auf \"Server starten.\"",
       PictureRole::Graphic, true},
      {kPortLabel, "Port:", PictureRole::Text, false},
      {kPortSpin, "Port", PictureRole::Decoration, false},
      {kServerButton, "", PictureRole::Decoration, false},
      {kAllowAllBox, all, PictureRole::Decoration, false},
      {kAllowAllLabel, all, PictureRole::Text, false},
      {kAllowListBox, list, PictureRole::Decoration, false},
      {kAllowListLabel, list, PictureRole::Text, false},
      {kAddressScroll, "Erlaubte IPs bl\344ttern", PictureRole::Decoration, false},
      {kAddAddressButton, "IP-Feld hinzuf\374gen", PictureRole::Decoration, false},
      {kAllowRangeBox, range, PictureRole::Decoration, false},
      {kAllowRangeLabel, range, PictureRole::Text, false},
      {kRangeDashLabel, "", PictureRole::Decoration, false},
      {kRangeFromField, "IP-Bereich von", PictureRole::Decoration, false},
      {kRangeToField, "IP-Bereich bis", PictureRole::Decoration, false},
      {kClientLog, "Ger\344te, die den Server benutzt haben", PictureRole::Decoration, false},
  };
  // Makes a control added to the layout fail here until it also gets a row in this table.
  ASSERT_EQ(std::size(table), std::size(kMainWindowLayout));
  for (const Expected& e : table) {
    SCOPED_TRACE(e.number);
    const fakes::FakeControl control = ui.Control(e.number);
    EXPECT_EQ(control.accessibleName.name, e.name);
    EXPECT_EQ(control.plan.role, e.role);
    EXPECT_EQ(!control.plan.defaultAction.empty(), e.defaultAction);
  }
  EXPECT_EQ(ui.paneName, "Erlaubte IPs");
  // The spin's name has a single part, while the range end field gives one part per each of its
  // four number fields, each counted as n of 4.
  EXPECT_EQ(ui.Control(kPortSpin).accessibleName.parts, std::vector<std::string>{"Port"});
  EXPECT_EQ(ui.Control(kRangeToField).accessibleName.parts,
            (std::vector<std::string>{"IP-Bereich bis, 1 von 4", "IP-Bereich bis, 2 von 4", "IP-Bereich bis, 3 von 4",
                                      "IP-Bereich bis, 4 von 4"}));
  // A box's label shows the box's focus where a release toggles the box: the band's part of it.
  for (const LabelBand& band : kLabelBands) {
    const ControlPlan& label = ui.Control(band.label).plan;
    EXPECT_EQ(label.labelFor, band.box);
    EXPECT_EQ(label.focusArea.x, 0);
    EXPECT_EQ(label.focusArea.y, 0);
    // Every band's label has the same 295 by 16 focus area at the label's top-left corner.
    EXPECT_EQ(label.focusArea.width, 295);
    EXPECT_EQ(label.focusArea.height, 16);
  }
  // The port label has no box, so it labels nothing, which shows as 0.
  EXPECT_EQ(ui.Control(kPortLabel).plan.labelFor, 0);
}

TEST_F(MainWindowFixture, ControlsStartAsTheProgramAlwaysStarts) {
  EXPECT_FALSE(ui.Control(kLogoView).enabled);
  EXPECT_EQ(ui.Control(kStatusView).picture, nullptr);
  const fakes::FakeControl port = ui.Control(kPortSpin);
  EXPECT_EQ(port.plan.minimum, 0);
  // The port spin allows 0 to 6500 and starts at 80.
  EXPECT_EQ(port.plan.maximum, 6500);
  EXPECT_EQ(ui.SpinValue(kPortSpin), 80);
  EXPECT_TRUE(port.enabled);
  EXPECT_EQ(ui.Control(kServerButton).text, "Server starten.");
  for (int box : {kAllowAllBox, kAllowListBox, kAllowRangeBox}) EXPECT_FALSE(ui.IsChecked(box));
  EXPECT_EQ(ui.AddressValue(kRangeFromField), 0u);
  EXPECT_EQ(ui.AddressValue(kRangeToField), 0u);
  const fakes::FakeControl scroll = ui.Control(kAddressScroll);
  EXPECT_FALSE(scroll.shown);
  EXPECT_EQ(scroll.scrollPage, 100);
  // The scroll bar starts hidden, at position 1 with a page of 100, until the pane holds more than
  // it shows.
  EXPECT_EQ(ui.ScrollPosition(kAddressScroll), 1);
  EXPECT_EQ(ui.Control(kAddAddressButton).picture, program.Images().Get(kAddIconImage));
  const fakes::FakeControl log = ui.Control(kClientLog);
  // Checked before indexing, so a short column list fails here rather than reading past its end.
  ASSERT_EQ(log.plan.columns.size(), 6u);
  const std::vector<std::pair<std::string, int>> columns = {
      {"Uhrzeit", 100}, {"IP", 100}, {"Ger\344tename", 100}, {"Ger\344tetyp", 100}, {"Anfragen", 100}, {"Dauer", 90}};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(log.plan.columns[i].title, columns[i].first);
    EXPECT_EQ(log.plan.columns[i].width, columns[i].second);
  }
  EXPECT_TRUE(ui.Log().empty());
  // The pane gets its own backdrop image, which the next test shows is cut from the main one.
  EXPECT_EQ(ui.backdrops.at(kAddressListPane), program.Images().Get(kPaneBackdropImage));
}

TEST_F(MainWindowFixture, PaneBackdropIsTheBackgroundUnderThePane) {
  const Image& backdrop = *program.Images().Get(kMainBackdropImage);
  const Image& pane = *program.Images().Get(kPaneBackdropImage);
  const Rect r = kAddressPaneRect;
  // The pane's backdrop must equal the main backdrop cut at the pane's rectangle, so the pane
  // shows no seam against the window behind it.
  EXPECT_EQ(pane, CopyRect(backdrop, r.x, r.y, r.width, r.height));
}

// The fake font's glyphs are 6x11 cells whose left five columns are covered.
struct LabelCase {
  int control;
  // textX and textY are the top-left corner of the text's box in label coordinates, and textWidth
  // is the character count times the 6-pixel cell: the port label's 5 characters give 30.
  int textX, textY, textWidth;
};

TEST_F(MainWindowFixture, LabelsHoldTheBackgroundUnderThemAndTheirTextWhereItBelongs) {
  const int dashWidth = PlaceOf(kRangeDashLabel).rect.width;
  // Each textY is a row minus the 11-pixel glyph height. The dash is centred in its label, and its
  // box starts 5 rows above the label, so only its lower rows show.
  const LabelCase cases[] = {
      {kPortLabel, 0, 19 - 11, 5 * 6},
      {kAllowAllLabel, 0, 15 - 11, 27 * 6},
      {kAllowListLabel, 0, 15 - 11, 35 * 6},
      {kAllowRangeLabel, 0, 15 - 11, 42 * 6},
      {kRangeDashLabel, (dashWidth - 6) / 2, -5, 6},
  };
  const Image& backdrop = *program.Images().Get(kMainBackdropImage);
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.control);
    const ControlPlace& place = PlaceOf(c.control);
    const Rect rect = place.rect;
    ASSERT_TRUE(program.Images().Has(place.picture));
    const Image& label = *program.Images().Get(place.picture);
    ASSERT_EQ(label.Width(), rect.width);
    ASSERT_EQ(label.Height(), rect.height);
    // The text and its halo reach one pixel beyond the text's box; everywhere else the label is
    // the background under its control, so it joins the window without a seam.
    int changedInside = 0;
    for (int y = 0; y < rect.height; ++y) {
      for (int x = 0; x < rect.width; ++x) {
        // The test box runs from one pixel before the text to one after it in each direction. For
        // the port label, textX 0, textY 8 and width 30 give columns -1 to 30 and rows 7 to 19.
        const bool nearText = x >= c.textX - 1 && x <= c.textX + c.textWidth && y >= c.textY - 1 && y <= c.textY + 11;
        const Rgba under = backdrop.At(rect.x + x, rect.y + y);
        if (!nearText) {
          ASSERT_EQ(label.At(x, y), under) << x << "," << y;
        } else if (!(label.At(x, y) == under)) {
          ++changedInside;
        }
        // The label must be fully opaque everywhere, so nothing behind the control shows through
        // it.
        ASSERT_EQ(label.At(x, y).a, 255);
      }
    }
    // Proves that the text was drawn at all, not merely that the label copies the background.
    EXPECT_GT(changedInside, 0);
    // Inside a glyph the text is opaque white.
    const int gx = c.textX + 2, gy = c.textY + 5;
    // Five rows into a glyph at its third column is covered ink; the check is skipped when that
    // row falls outside the label.
    if (gy >= 0 && gy < rect.height) {
      EXPECT_EQ(label.At(gx, gy), (Rgba{255, 255, 255, 255}));
    }
  }
}

TEST(OutlinedTextTest, HaloIsDarkestWhereItsCopiesOverlap) {
  fakes::FakeText font;  // one glyph: columns 0-4 covered, column 5 clear
  const Rgba grey{200, 200, 200, 255};
  // A 12 by 15 grey image, with the one-character text drawn at 3,2.
  Image target(12, 15, grey);
  DrawOutlinedText(target, font, 3, 2, "x");
  // Column 8 (x + 5) is the glyph's clear column: only the copies shifted right by one reach it,
  // three of them in the glyph's rows; column 9 is reached by none.
  const Rgba oneCopy = BlendOver(grey, {0, 0, 0, 80});
  const Rgba twoCopies = BlendOver(oneCopy, {0, 0, 0, 80});
  const Rgba threeCopies = BlendOver(twoCopies, {0, 0, 0, 80});
  EXPECT_EQ(target.At(8, 1), oneCopy);      // above the glyph: the copy at dy = -1 ... only dx = +1
  EXPECT_EQ(target.At(8, 6), threeCopies);  // beside the glyph's middle: dy = -1, 0, 1
  // Column 9 lies two columns past the glyph's clear column, beyond the reach of any copy shifted
  // by one pixel.
  EXPECT_EQ(target.At(9, 6), grey);
  EXPECT_EQ(target.At(2, 1), oneCopy);  // the top-left corner of the halo: one copy
  // Column 5, row 6 lies inside the glyph, where the white text covers the halo.
  EXPECT_EQ(target.At(5, 6), (Rgba{255, 255, 255, 255}));
  // Three overlapping copies must come out darker than one.
  EXPECT_LT(target.At(8, 6).r, target.At(8, 1).r);
}

// The checked states of the three access-mode boxes. Equality and PrintTo let gtest compare them
// and print them as three digits on a failure.
struct Boxes {
  bool all, list, range;
  friend bool operator==(const Boxes&, const Boxes&) = default;
};

void PrintTo(const Boxes& b, std::ostream* out) { *out << "{" << b.all << b.list << b.range << "}"; }

Boxes Read(fakes::FakeUi& ui) {
  return {ui.IsChecked(kAllowAllBox), ui.IsChecked(kAllowListBox), ui.IsChecked(kAllowRangeBox)};
}

// Writes the states straight into the fake, with no events, so each case starts from the state it
// names.
void Set(fakes::FakeUi& ui, Boxes b) {
  ui.SetChecked(kAllowAllBox, b.all);
  ui.SetChecked(kAllowListBox, b.list);
  ui.SetChecked(kAllowRangeBox, b.range);
}

// The cases show the rules: "all" excludes the other two, list and range may be checked together,
// and clicking a checked box unchecks it.
TEST_F(MainWindowFixture, AccessModeBoxesKeepTheirRulesWhenClicked) {
  struct Case {
    Boxes before;
    int clicked;
    Boxes after;
  };
  const Case cases[] = {
      {{false, false, false}, kAllowAllBox, {true, false, false}},
      {{true, false, false}, kAllowAllBox, {false, false, false}},  // a checked "all" clears to nothing
      {{false, true, true}, kAllowAllBox, {true, false, false}},
      {{false, true, false}, kAllowRangeBox, {false, true, true}},  // list and range together
      {{false, true, true}, kAllowAllBox, {true, false, false}},
      {{true, false, false}, kAllowListBox, {false, true, false}},
      {{true, false, false}, kAllowRangeBox, {false, false, true}},
      {{false, true, true}, kAllowListBox, {false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "click " << c.clicked);
    Set(ui, c.before);
    ui.ClickBox(c.clicked);
    // One pass handles the queued click and applies the rules before the states are read.
    ASSERT_TRUE(program.MainLoopPass());
    EXPECT_EQ(Read(ui), c.after);
  }
}

// Returns the clickable area of the box's label. For an unknown box it records a failure and
// returns an empty rectangle, so the other cases still run.
Rect BandOf(int box) {
  for (const LabelBand& band : kLabelBands) {
    if (band.box == box) return band.area;
  }
  ADD_FAILURE() << "no label band for box " << box;
  return {};
}
// Right and Bottom give the last column and row inside, inclusive: x 10 with width 5 gives 14.
int Right(const Rect& r) { return r.x + r.width - 1; }
int Bottom(const Rect& r) { return r.y + r.height - 1; }

TEST_F(MainWindowFixture, ReleasesOverTheLabelBandsToggleTheirBoxes) {
  struct Case {
    Boxes before;
    int x, y;
    Boxes after;
  };
  const Boxes none{false, false, false};
  const Rect all = BandOf(kAllowAllBox), list = BandOf(kAllowListBox), range = BandOf(kAllowRangeBox);
  const int across = 400;  // a column through every band
  // The first six cases show that each corner of a band counts and that one pixel beyond any edge
  // does not. The later cases show that a release toggles a box exactly as a click does, under the
  // same rules.
  const Case cases[] = {
      {none, all.x, all.y, {true, false, false}},  // the corners are in
      {none, Right(all), Bottom(all), {true, false, false}},
      {none, all.x - 1, all.y, none},
      {none, Right(all) + 1, all.y, none},
      {none, all.x + 6, Bottom(all) + 1, none},
      {none, all.x + 6, all.y - 1, none},
      {{true, false, false}, across, all.y + 10, none},  // a checked "all" toggles off, the others stay clear
      {{false, true, true}, across, all.y + 5, {true, false, false}},
      {{true, false, false}, across, list.y, {false, true, false}},
      {{false, true, false}, across, Bottom(list), none},
      {{false, true, false}, across, range.y, {false, true, true}},
      {{true, false, false}, across, Bottom(range), {false, false, true}},
      {none, across, Bottom(list) + 1, none},
      {none, across, range.y - 1, none},
      {none, -1, -1, none},  // released outside the window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Set(ui, c.before);
    // A left-button release at the point with the button up, handled on the next pass.
    ui.Queue({EventKind::LeftButtonUp, 0}, {c.x, c.y, false});
    ASSERT_TRUE(program.MainLoopPass());
    EXPECT_EQ(Read(ui), c.after);
  }
}

TEST_F(MainWindowFixture, OnlyReleasesTouchTheBands) {
  // None of these events is a left-button release: an unrelated event, one with the button held
  // down, and a control event for the server button. So all three boxes must stay clear.
  ui.Queue({EventKind::Other, 0}, {400, 155, false});
  ui.Queue({EventKind::None, 0}, {400, 155, true});
  ui.Queue({EventKind::Control, kServerButton}, {400, 155, false});
  while (ui.InputsLeft()) ASSERT_TRUE(program.MainLoopPass());
  EXPECT_EQ(Read(ui), (Boxes{false, false, false}));
}

// Uses a harness of its own, because its pane must fail to open before the program is made.
TEST(AccessModeTest, WithoutAPaneStartUpGoesOnWithoutItsContents) {
  fakes::ProgramHarness harness;
  fakes::FakeUi& ui = harness.ui;
  ui.failOpenPane = true;
  Program program = harness.Make();
  // StartUp still succeeds, makes none of the pane's controls, still makes the client log and
  // shows no message.
  ASSERT_TRUE(program.StartUp());
  EXPECT_FALSE(ui.Has(kAddressScroll));
  EXPECT_FALSE(ui.Has(kAddAddressButton));
  EXPECT_TRUE(ui.Has(kClientLog));
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tv
