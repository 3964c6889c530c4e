#pragma once
// What a screen reader calls the four number parts of an address field: a reader announces the
// part that has the focus, so each carries the field's name and its place, "1 von 4" to "4 von 4".
#include <string>
#include <string_view>
#include <vector>

namespace tv {

inline constexpr std::string_view kAddressPartPlaceBefore = ", ";
inline constexpr std::string_view kAddressPartOf = " von 4";

[[nodiscard]] inline std::vector<std::string> AddressPartNames(std::string_view field) {
  std::vector<std::string> parts;
  for (int part = 1; part <= 4; ++part) {
    parts.push_back(std::string(field) + std::string(kAddressPartPlaceBefore) + std::to_string(part) +
                    std::string(kAddressPartOf));
  }
  return parts;
}

}  // namespace tv
