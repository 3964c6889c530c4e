#!/usr/bin/python3
"""Reads the main window's layout table out of src/shared/main_window_layout.h, so that the tools
that draw or check pictures for the window take its rectangles from the one place the program
takes them from.

    from layout_table import read_layout
    layout = read_layout()
    layout.client                          # (640, 480): the main window's client area
    layout.rects["kAddressPaneRect"]       # a named rectangle: Rect(x, y, width, height)
    layout.control("kStatusView").rect     # a row of the control table
    layout.label_bands                     # the label bands: [(Rect, box name)]

The reader is strict: a row of a table, or a named number or rectangle, that it cannot read
exactly is an error that names the line, never a row left out. Other declarations are passed over.

    /usr/bin/python3 tools/layout_table.py [--header FILE]

prints what it read, one item a line. Standard library only.
"""

import argparse
import collections
import pathlib
import re
import sys

HEADER = pathlib.Path(__file__).resolve().parent.parent / "src" / "shared" / "main_window_layout.h"

Rect = collections.namedtuple("Rect", "x y width height")
Control = collections.namedtuple("Control", "number window kind rect picture")

NAME = r"(k[A-Za-z0-9]+)"
NUMBER = r"(-?[0-9]+)"
RECT = r"\{" + r",\s*".join([NUMBER] * 4) + r"\}"

# Declarations the reader understands; a line that starts like one of them must parse as it.
INT_START = re.compile(r"^inline constexpr int\b")
INT_LINE = re.compile(r"^inline constexpr int " + NAME + r" = " + NUMBER + r";$")
RECT_START = re.compile(r"^inline constexpr Rect\b")
RECT_LINE = re.compile(r"^inline constexpr Rect " + NAME + RECT + r";$")
TABLE_START = re.compile(r"^inline constexpr (ControlPlace|LabelBand) " + NAME + r"\[\] = \{$")
TABLE_END = "};"
ROWS = {
    "ControlPlace": re.compile(r"^\{" + NAME + r",\s*" + NAME + r",\s*ControlKind::([A-Za-z]+),\s*" + RECT
                               + r"(?:,\s*" + NAME + r")?\},$"),
    # A band's area, its box, and the label picture that is the box's text.
    "LabelBand": re.compile(r"^\{" + RECT + r",\s*" + NAME + r",\s*" + NAME + r"\},$"),
}
# The tables the tools need; each must be there and hold at least one row.
TABLES = {"kMainWindowLayout": "ControlPlace", "kLabelBands": "LabelBand"}


class LayoutError(Exception):
    pass


class Layout:
    def __init__(self, numbers, rects, controls, label_bands):
        self.numbers = numbers  # name -> int
        self.rects = rects  # name -> Rect
        self.controls = controls  # [(name, Control)] in the table's (tab) order
        self.label_bands = label_bands  # [(Rect, box name)]

    @property
    def client(self):
        return self.numbers["kMainClientWidth"], self.numbers["kMainClientHeight"]

    def control(self, name):
        for row_name, control in self.controls:
            if row_name == name:
                return control
        raise LayoutError(f"the layout table has no row for {name}")


def _code(line):
    """A line without its comment and surrounding blanks."""
    return line.split("//", 1)[0].strip()


def parse_layout(text, source="the layout header"):
    numbers, rects, tables = {}, {}, {}
    table = None  # (kind, name, rows) while inside a table

    def fail(number, line, what):
        raise LayoutError(f"{source}:{number}: {what}: {line.strip()!r}")

    for number, line in enumerate(text.splitlines(), 1):
        if "/*" in line:
            fail(number, line, "a block comment, which the reader does not read round")
        code = _code(line)
        if table is not None:
            kind, name, rows = table
            if code == TABLE_END:
                tables[name] = (kind, rows)
                table = None
            elif code:
                match = ROWS[kind].match(code)
                if not match:
                    fail(number, line, f"a row of {name} that does not read as a {kind}")
                rows.append(match.groups())
            continue
        if INT_START.match(code):
            match = INT_LINE.match(code)
            if not match:
                fail(number, line, "a number that does not read as a plain number")
            numbers[match.group(1)] = int(match.group(2))
        elif RECT_START.match(code):
            match = RECT_LINE.match(code)
            if not match:
                fail(number, line, "a rectangle that does not read as four plain numbers")
            rects[match.group(1)] = Rect(*(int(v) for v in match.groups()[1:]))
        elif code.startswith("inline constexpr") and code.endswith("[] = {"):
            match = TABLE_START.match(code)
            if not match:
                fail(number, line, "a table of a kind the reader does not know")
            table = (match.group(1), match.group(2), [])
    if table is not None:
        raise LayoutError(f"{source}: the table {table[1]} never ends")

    for name, kind in TABLES.items():
        if name not in tables or tables[name][0] != kind or not tables[name][1]:
            raise LayoutError(f"{source}: no table {name} of {kind} rows")
    for name in ("kMainClientWidth", "kMainClientHeight"):
        if name not in numbers:
            raise LayoutError(f"{source}: no number {name}")
    controls = []
    for control, window, kind, x, y, width, height, picture in tables["kMainWindowLayout"][1]:
        rect = Rect(int(x), int(y), int(width), int(height))
        controls.append((control, Control(control, window, kind, rect, picture)))
    names = [name for name, _ in controls]
    if len(set(names)) != len(names):
        raise LayoutError(f"{source}: a control stands twice in kMainWindowLayout")
    bands = [(Rect(*(int(v) for v in row[:4])), row[4]) for row in tables["kLabelBands"][1]]
    return Layout(numbers, rects, controls, bands)


def read_layout(path=HEADER):
    path = pathlib.Path(path)
    return parse_layout(path.read_text(encoding="utf-8"), str(path))


def dump(layout):
    """One line an item, in the header's order within each kind."""
    lines = [f"number {name} {value}" for name, value in layout.numbers.items()]
    lines += [f"rect {name} {r.x} {r.y} {r.width} {r.height}" for name, r in layout.rects.items()]
    for name, c in layout.controls:
        r = c.rect
        lines.append(f"control {name} {c.window} {c.kind} {r.x} {r.y} {r.width} {r.height} {c.picture or '-'}")
    lines += [f"band {box} {r.x} {r.y} {r.width} {r.height}" for r, box in layout.label_bands]
    return lines


def main(argv=None):
    parser = argparse.ArgumentParser(description="Prints the main window's layout table as the tools read it.")
    parser.add_argument("--header", type=pathlib.Path, default=HEADER, help="the layout header to read")
    args = parser.parse_args(argv)
    try:
        layout = read_layout(args.header)
    except (LayoutError, OSError) as error:
        print(f"layout_table: {error}", file=sys.stderr)
        return 1
    print("\n".join(dump(layout)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
