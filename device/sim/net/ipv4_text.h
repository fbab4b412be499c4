// Dotted IPv4 text and the four bytes it stands for, without the C
// library's socket headers (their names clash with the platform's).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#pragma once

namespace dev::sim {

// "198.18.0.5" as its bytes in network order; throws std::invalid_argument
// for anything else, so a mistyped fixture fails its test at once.
std::array<std::uint8_t, 4> ParseIpv4(std::string_view text);

std::string FormatIpv4(const std::array<std::uint8_t, 4>& bytes);

}  // namespace dev::sim
