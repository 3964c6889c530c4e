// The tools' reader of the main window's layout (tools/layout_table.py) against the table the
// program is built from: the artwork is drawn and checked at the rectangles the reader finds, so
// it must find exactly the program's.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shared/main_window_layout.h"

namespace tv {
namespace {

// The reader is a Python script read in place from the source tree, so the build has to define
// TASTOVOLANT_SOURCE_DIR for this path to resolve.
const std::filesystem::path kReader = std::filesystem::path(TASTOVOLANT_SOURCE_DIR) / "tools" / "layout_table.py";

// Holds the reader's output by kind: numbers and rects keyed by their names, controls and bands
// kept in printed order, which the test pairs by index with the program's tables.
struct Reading {
  bool ran = false;
  std::map<std::string, int> numbers;
  std::map<std::string, Rect> rects;
  std::vector<Rect> controls, bands;
};

// Reads x, y, width and height in that order; on a short or non-numeric line the stream fails
// quietly and the unread fields stay as `r` began.
Rect ReadRect(std::istringstream& in) {
  Rect r;
  in >> r.x >> r.y >> r.width >> r.height;
  return r;
}

// What the reader prints for the program's header, one item a line.
Reading RunReader() {
  Reading reading;
  // The single quotes keep a source path with spaces in one shell word.
  const std::string command = "/usr/bin/python3 '" + kReader.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return reading;
  std::string output;
  char buffer[512];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  // `ran` is true only when the script exits with status zero; the output is parsed either way,
  // but the test stops on `ran` first.
  reading.ran = pclose(pipe) == 0;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string what, name, window, kind;
    in >> what >> name;
    if (what == "number") {
      in >> reading.numbers[name];
    } else if (what == "rect") {
      reading.rects[name] = ReadRect(in);
    } else if (what == "control") {
      in >> window >> kind;
      reading.controls.push_back(ReadRect(in));
    } else if (what == "band") {
      reading.bands.push_back(ReadRect(in));
    } else {
      // Any other first word fails the test, including a blank line, where `what` stays empty, so
      // new output from the reader cannot go unnoticed.
      ADD_FAILURE() << "the reader printed " << line;
    }
  }
  return reading;
}

void ExpectSameRect(const Rect& read, const Rect& built) {
  EXPECT_EQ(read.x, built.x);
  EXPECT_EQ(read.y, built.y);
  EXPECT_EQ(read.width, built.width);
  EXPECT_EQ(read.height, built.height);
}

TEST(LayoutReaderTest, FindsEveryRectangleOfTheProgramsTable) {
  const Reading reading = RunReader();
  ASSERT_TRUE(reading.ran) << "the reader failed on the program's header";
  // `at()` throws when the reader printed no such number, and gtest reports that as a failure.
  EXPECT_EQ(reading.numbers.at("kMainClientWidth"), kMainClientWidth);
  EXPECT_EQ(reading.numbers.at("kMainClientHeight"), kMainClientHeight);
  for (const auto& [name, rect] :
       {std::pair{"kAddressPaneRect", kAddressPaneRect}, std::pair{"kLogoHotArea", kLogoHotArea}}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(reading.rects.count(name), 1u);
    ExpectSameRect(reading.rects.at(name), rect);
  }
  // The counts are asserted before the index loops, so a missing or extra row stops the test
  // instead of reading past the program's tables.
  ASSERT_EQ(reading.controls.size(), std::size(kMainWindowLayout));
  for (std::size_t i = 0; i < reading.controls.size(); ++i) {
    SCOPED_TRACE(kMainWindowLayout[i].number);
    ExpectSameRect(reading.controls[i], kMainWindowLayout[i].rect);
  }
  ASSERT_EQ(reading.bands.size(), std::size(kLabelBands));
  for (std::size_t i = 0; i < reading.bands.size(); ++i) {
    SCOPED_TRACE(kLabelBands[i].box);
    ExpectSameRect(reading.bands[i], kLabelBands[i].area);
  }
}

}  // namespace
}  // namespace tv
