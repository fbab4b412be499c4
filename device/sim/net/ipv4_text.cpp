#include "device/sim/net/ipv4_text.h"

#include <stdexcept>

namespace dev::sim {

std::array<std::uint8_t, 4> ParseIpv4(std::string_view text) {
  std::array<std::uint8_t, 4> bytes{};
  std::size_t pos = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != '.') throw std::invalid_argument("not an IPv4 address: " + std::string(text));
      ++pos;
    }
    unsigned value = 0;
    std::size_t digits = 0;
    // Stopping after three digits keeps value within 999; a fourth digit stays at pos and fails
    // the next dot or end check.
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 3; ++pos, ++digits)
      value = value * 10 + static_cast<unsigned>(text[pos] - '0');
    if (digits == 0 || value > 255) throw std::invalid_argument("not an IPv4 address: " + std::string(text));
    bytes[i] = static_cast<std::uint8_t>(value);
  }
  // Rejects leftovers such as the ".5" in "1.2.3.4.5".
  if (pos != text.size()) throw std::invalid_argument("not an IPv4 address: " + std::string(text));
  return bytes;
}

std::string FormatIpv4(const std::array<std::uint8_t, 4>& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += '.';
    text += std::to_string(bytes[i]);
  }
  return text;
}

}  // namespace dev::sim
