/*
 * Builds the quoted copy byte by byte, printable ASCII as itself and the rest as hex.
 */
#include "device/core/quoted.h"

#include <cstdio>

namespace dev::core {

std::string Quoted(std::string_view value) {
  std::string out = "'";
  for (const unsigned char c : value) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // Four characters, as in \x1B, and the terminator.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out + "'";
}

}  // namespace dev::core
