#!/usr/bin/python3
"""The layout reader (tools/layout_table.py) reads a header it understands exactly and refuses,
naming the line, one it does not. Whether it reads the program's own header as the compiler does
is tests/unit/layout_reader_test.cpp's business.

    /usr/bin/python3 tests/tools/layout_table_test.py
"""

import pathlib
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import layout_table  # noqa: E402
from layout_table import LayoutError, Rect, parse_layout  # noqa: E402

# A small header of the program's form: numbers, a rectangle, both tables, comments and a function.
GOOD = """#pragma once
#include "shared/controls.h"
namespace tv {
inline constexpr int kMainClientWidth = 600;
inline constexpr int kMainClientHeight = 400;
// The pane.
inline constexpr Rect kAddressPaneRect{31, 32, 33, 34};
inline constexpr ControlPlace kMainWindowLayout[] = {
    {kLogoView, kMainWindow, ControlKind::Picture, {71, 72, 73, 74}, kLogoNormal},
    // {kOldView, kMainWindow, ControlKind::Picture, {1, 2, 3, 4}},
    {kStatusView, kMainWindow, ControlKind::Picture, {81, 82, 83, 84}},  // no picture at first

    {kAddressScroll, kAddressListPane, ControlKind::VerticalScrollBar, {91, 0, 93, 94}},
};
[[nodiscard]] constexpr const ControlPlace& PlaceOf(int control) {
  for (const ControlPlace& place : kMainWindowLayout) {
    if (place.number == control) return place;
  }
  return kMainWindowLayout[0];
}
struct LabelBand {
  Rect area;
  int box = 0;
};
inline constexpr LabelBand kLabelBands[] = {
    {{41, 42, 43, 44}, kAllowAllBox, kAllowAllLabel},
};
inline constexpr Rect kLogoHotArea{51, 52, 53, 54};
}  // namespace tv
"""


def broken(old, new):
    if GOOD.count(old) != 1:
        raise AssertionError(f"the fixture holds {old!r} {GOOD.count(old)} times")
    return GOOD.replace(old, new)


class ReadsWhatItUnderstands(unittest.TestCase):
    def test_every_row_in_order_with_its_fields(self):
        layout = parse_layout(GOOD)
        self.assertEqual(layout.client, (600, 400))
        self.assertEqual(layout.rects, {"kAddressPaneRect": Rect(31, 32, 33, 34),
                                        "kLogoHotArea": Rect(51, 52, 53, 54)})
        self.assertEqual([name for name, _ in layout.controls], ["kLogoView", "kStatusView", "kAddressScroll"])
        logo, status, scroll = (control for _, control in layout.controls)
        self.assertEqual((logo.window, logo.kind, logo.rect, logo.picture),
                         ("kMainWindow", "Picture", Rect(71, 72, 73, 74), "kLogoNormal"))
        self.assertEqual((status.rect, status.picture), (Rect(81, 82, 83, 84), None))
        self.assertEqual((scroll.window, scroll.kind), ("kAddressListPane", "VerticalScrollBar"))
        self.assertIs(layout.control("kStatusView"), status)
        self.assertEqual(layout.label_bands, [(Rect(41, 42, 43, 44), "kAllowAllBox")])

    def test_a_name_the_table_does_not_hold_is_an_error(self):
        with self.assertRaisesRegex(LayoutError, "no row for kNoSuchView"):
            parse_layout(GOOD).control("kNoSuchView")


class RefusesWhatItCannotReadExactly(unittest.TestCase):
    CASES = [
        # (what, header, text the error must hold)
        ("a rectangle worked out in a row",
         broken("{81, 82, 83, 84}}", "{80 + 1, 82, 83, 84}}"), ":11: a row of kMainWindowLayout"),
        ("a row without its rectangle",
         broken("{71, 72, 73, 74}, kLogoNormal}", "kLogoNormal}"), ":9: a row of kMainWindowLayout"),
        ("a row of three numbers",
         broken("{91, 0, 93, 94}", "{91, 0, 93}"), ":13: a row of kMainWindowLayout"),
        ("a row wrapped over two lines",
         broken("ControlKind::Picture, {81, 82, 83, 84}", "ControlKind::Picture,\n     {81, 82, 83, 84}"),
         ":11: a row of kMainWindowLayout"),
        ("a band without its box",
         broken("{{41, 42, 43, 44}, kAllowAllBox, kAllowAllLabel}", "{{41, 42, 43, 44}}"), "a row of kLabelBands"),
        ("a band without its label",
         broken("kAllowAllBox, kAllowAllLabel}", "kAllowAllBox}"), "a row of kLabelBands"),
        ("a named rectangle worked out",
         broken("kAddressPaneRect{31, 32, 33, 34}", "kAddressPaneRect{31, 32, 33, 17 * 2}"),
         ":7: a rectangle"),
        ("a named number worked out",
         broken("kMainClientHeight = 400", "kMainClientHeight = 300 + 100"), ":5: a number"),
        ("a row in a block comment",
         broken("    // {kOldView", "    /* {kOldView").replace("{1, 2, 3, 4}},\n", "{1, 2, 3, 4}}, */\n"),
         ":10: a block comment"),
        ("a table that never ends", GOOD[:GOOD.index("\n};\n")], "kMainWindowLayout never ends"),
        ("a table of another kind",
         broken("inline constexpr LabelBand kLabelBands[] = {", "inline constexpr HotBand kLabelBands[] = {"),
         "a table of a kind the reader does not know"),
        ("no label bands",
         broken("inline constexpr LabelBand kLabelBands[] = {\n    {{41, 42, 43, 44}, kAllowAllBox, kAllowAllLabel},\n};\n", ""),
         "no table kLabelBands"),
        ("an empty control table",
         GOOD[:GOOD.index("    {kLogoView")] + GOOD[GOOD.index("\n};\n") + 1:], "no table kMainWindowLayout"),
        ("no client width", broken("inline constexpr int kMainClientWidth = 600;\n", ""), "no number kMainClientWidth"),
        ("a control twice",
         broken("{kStatusView, kMainWindow", "{kLogoView, kMainWindow"), "a control stands twice"),
    ]

    def test_each_fault_is_named(self):
        for what, header, expected in self.CASES:
            with self.subTest(what):
                with self.assertRaises(LayoutError) as caught:
                    parse_layout(header, "layout.h")
                self.assertIn(expected, str(caught.exception))


class RunsAsAProgram(unittest.TestCase):
    def test_a_faulty_header_fails_loudly(self):
        import contextlib
        import io
        import tempfile
        with tempfile.TemporaryDirectory() as folder:
            header = pathlib.Path(folder) / "layout.h"
            header.write_text(broken("{91, 0, 93, 94}", "{91, 0, 93}"))
            errors, output = io.StringIO(), io.StringIO()
            with contextlib.redirect_stderr(errors), contextlib.redirect_stdout(output):
                status = layout_table.main(["--header", str(header)])
        self.assertEqual(status, 1)
        self.assertIn("layout.h:13", errors.getvalue())
        self.assertEqual(output.getvalue(), "")


if __name__ == "__main__":
    unittest.main()
