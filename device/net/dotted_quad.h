// IPv4 addresses as dotted-decimal text, both ways, and prefix lengths as
// masks: the one place each is done.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dev::net {

// Network-order IPv4 address from dotted-decimal text; nothing for
// anything else.
std::optional<uint32_t> ParseIPv4(std::string_view text);

// Every dotted-decimal address in a list separated by blanks or commas;
// nothing when any item is not an address.
std::optional<std::vector<uint32_t>> ParseIPv4List(std::string_view text);

// Dotted decimal of a network-order address (at most 15 characters).
std::string DottedQuad(uint32_t address);

// The network-order mask of a prefix length (past 32: all ones).
uint32_t PrefixMask(unsigned prefix);

}  // namespace dev::net
