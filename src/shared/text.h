#pragma once
// Small text helpers that the server, the client log and the update service share. Texts are
// ISO-8859-1; only the ASCII letters have a case here.
#include <cstdint>
#include <string>
#include <string_view>

namespace tv {

[[nodiscard]] constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
[[nodiscard]] std::string Lowered(std::string_view text);

// Where `marker` first stands in `text` at or after `from`, letters compared without case; npos
// when it does not.
[[nodiscard]] std::size_t FindIgnoringCase(std::string_view text, std::string_view marker, std::size_t from = 0);

// Without the spaces at either end (tabs and other blanks stay).
[[nodiscard]] std::string_view TrimSpaces(std::string_view text);

// A number as the program reads its counters and status codes: leading blanks and tabs skipped, an
// optional sign, then the digits up to the first other character; 0 without digits. Saturates at
// the ends of the 64-bit range.
[[nodiscard]] std::int64_t ReadDecimal(std::string_view text);

// Pixel and scroll values become whole numbers this way: to the nearest, halves to the even one.
[[nodiscard]] int RoundHalfToEven(double value);

}  // namespace tv
