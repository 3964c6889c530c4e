/*
 * Writes an address word as dotted decimal, lowest byte first: 0x0100007F gives 127.0.0.1.
 */
#include "shared/ipv4.h"

namespace tv {

std::string DottedAddress(std::uint32_t address) {
  std::string text;
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0) text += '.';
    text += std::to_string((address >> (8 * octet)) & 0xFFu);
  }
  return text;
}

}  // namespace tv
