#pragma once
// IPv4 address values as the program holds them: a 32-bit word whose lowest byte is the first
// (left-most) octet, so that a connection's peer and an address field's value compare as plain
// words. 0 stands for an unknown peer and for a blank field.
#include <cstdint>
#include <string>

namespace tv {

// The four octets in decimal, first octet (the lowest byte) first, joined by ".".
[[nodiscard]] std::string DottedAddress(std::uint32_t address);

// The address's octets, first to fourth, each as three decimal digits, read as one number; keys
// order addresses as the usual numeric order of IPv4 addresses.
[[nodiscard]] constexpr std::int64_t AddressRangeKey(std::uint32_t address) {
  std::int64_t key = 0;
  for (int octet = 0; octet < 4; ++octet) key = key * 1000 + ((address >> (8 * octet)) & 0xFF);
  return key;
}

// Both ends belong to the range; bounds are never swapped.
[[nodiscard]] constexpr bool AddressInRange(std::uint32_t lower, std::uint32_t upper, std::uint32_t address) {
  return AddressRangeKey(lower) <= AddressRangeKey(address) && AddressRangeKey(address) <= AddressRangeKey(upper);
}

}  // namespace tv
