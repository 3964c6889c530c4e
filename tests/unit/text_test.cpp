// The shared text helpers and rounding, as the client log, the fetch client, the address pane and
// the status animation use them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "shared/text.h"

namespace tv {
namespace {

TEST(ReadDecimalTest, CounterCellsBlanksSignDigitsAndWhateverFollows) {
  const std::pair<const char*, std::int64_t> cases[] = {
      {"0", 0},
      {"17", 17},
      {"  \t 42", 42},
      {"+8", 8},
      {"-12", -12},
      {"12abc", 12},
      {"3 4", 3},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"+-3", 0},
      {"\n5", 0},  // only blanks and tabs are skipped
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"99999999999999999999", std::numeric_limits<std::int64_t>::max()},
      {"-99999999999999999999", std::numeric_limits<std::int64_t>::min()},
  };
  for (auto [cell, value] : cases) EXPECT_EQ(ReadDecimal(cell), value) << '"' << cell << '"';
}

TEST(ReadDecimalTest, HeadValuesSkipSpacesAndTabsTakeOneSignAndSaturate) {
  EXPECT_EQ(ReadDecimal(" \t 42abc"), 42);
  EXPECT_EQ(ReadDecimal("-17"), -17);
  EXPECT_EQ(ReadDecimal("+-1"), 0);
  EXPECT_EQ(ReadDecimal(""), 0);
  EXPECT_EQ(ReadDecimal("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(ReadDecimal("-99999999999999999999"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(TrimSpaces("  a b \t "), "a b \t");
}

TEST(RoundHalfToEvenTest, PaneValuesHalvesGoToTheEvenNeighbour) {
  const std::pair<double, int> cases[] = {{0.5, 0},    {1.5, 2},   {2.5, 2},   {-0.5, 0},     {-1.5, -2},
                                          {-2.5, -2},  {16.5, 16}, {0.49, 0},  {0.51, 1},     {-0.51, -1},
                                          {-0.132, 0}, {3.0, 3},   {-5.5, -6}, {571.43, 571}, {812.5, 812}};
  for (auto [value, rounded] : cases) EXPECT_EQ(RoundHalfToEven(value), rounded) << value;
}

TEST(RoundHalfToEvenTest, SpriteValuesHalvesGoToTheEvenNeighbour) {
  struct Case {
    float value;
    int expected;
  };
  for (Case c : {Case{0.5f, 0}, Case{1.5f, 2}, Case{2.5f, 2}, Case{60.5f, 60}, Case{61.5f, 62}, Case{-0.5f, 0},
                 Case{-1.5f, -2}, Case{-2.5f, -2}, Case{-109.5f, -110}, Case{60.4f, 60}, Case{60.6f, 61},
                 Case{-98.2f, -98}, Case{-98.6f, -99}, Case{71.2f, 71}, Case{-0.2f, 0}, Case{3.0f, 3}}) {
    EXPECT_EQ(RoundHalfToEven(c.value), c.expected) << c.value;
  }
}

}  // namespace
}  // namespace tv
