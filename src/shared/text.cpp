/*
 * Case folding and case-blind search touching only ASCII letters, trimming of spaces, a saturating
 * decimal reader and rounding of halves to the even neighbour.
 */
#include "shared/text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tv {

std::string Lowered(std::string_view text) {
  std::string lower(text);
  // Only A to Z change; umlauts and other ISO-8859-1 letters keep their case.
  std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
  return lower;
}

std::size_t FindIgnoringCase(std::string_view text, std::string_view marker, std::size_t from) {
  // A start past the end finds nothing, even for an empty marker.
  if (from > text.size()) return std::string_view::npos;
  const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), marker.begin(),
                                 marker.end(), [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
  // std::search gives the start position for an empty marker, so an empty marker is found at
  // `from`, including `from` equal to the size.
  return found == text.end() && !marker.empty() ? std::string_view::npos
                                                : static_cast<std::size_t>(found - text.begin());
}

std::string_view TrimSpaces(std::string_view text) {
  while (text.starts_with(' ')) text.remove_prefix(1);
  while (text.ends_with(' ')) text.remove_suffix(1);
  return text;
}

std::int64_t ReadDecimal(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  // One sign only: "--5" reads as 0, since the second '-' is not a digit.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  std::int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const int digit = text[at] - '0';
    // Built up on the side of the sign, so that the most negative number is reached too.
    if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, negative ? -digit : digit, &value)) {
      return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
  }
  return value;
}

int RoundHalfToEven(double value) {
  const double down = std::floor(value);
  // Exact: a value minus its own integer part loses no bits.
  const double fraction = value - down;
  // Examples: 2.5 has down 2 (even), so stays 2; 3.5 goes to 4; -2.5 has down -3 (odd), so goes up
  // to -2.
  const bool up = fraction > 0.5 || (fraction == 0.5 && std::fmod(down, 2.0) != 0.0);
  return static_cast<int>(up ? down + 1.0 : down);
}

}  // namespace tv
