// IPv4 addresses as dotted-decimal text, both ways, and prefix lengths as
// masks: the one place each is done.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dev::core {

// Network-order IPv4 address from dotted-decimal text; nothing for
// anything else.
std::optional<uint32_t> ParseIPv4(std::string_view text);

// Every dotted-decimal address in a list separated by blanks or commas;
// nothing when any item is not an address.
std::optional<std::vector<uint32_t>> ParseIPv4List(std::string_view text);

// Dotted decimal of a network-order address, in place: a query writes one
// for every address and gateway of every adapter.
struct DottedQuadText {
  char text[16];  // at most 15 characters and a zero
  std::string_view view() const { return text; }
};
inline DottedQuadText DottedQuad(uint32_t address) {
  const auto* b = reinterpret_cast<const unsigned char*>(&address);
  DottedQuadText out{};  // the bytes after the text zero too: records copy all sixteen
  char* at = out.text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) *at++ = '.';
    const unsigned v = b[i];
    if (v >= 100) *at++ = static_cast<char>('0' + v / 100);
    if (v >= 10) *at++ = static_cast<char>('0' + v / 10 % 10);
    *at++ = static_cast<char>('0' + v % 10);
  }
  *at = '\0';
  return out;
}

// The network-order mask of a prefix length (past 32: all ones).
uint32_t PrefixMask(unsigned prefix);

}  // namespace dev::core
