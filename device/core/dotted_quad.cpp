/*
 * Parses with inet_pton and keeps addresses and masks in network byte order.
 */
#include "device/core/dotted_quad.h"

#include <arpa/inet.h>


namespace dev::core {

std::optional<uint32_t> ParseIPv4(std::string_view text) {
  char buf[INET_ADDRSTRLEN];
  // The buffer holds 16 characters with the terminator inet_pton needs, so longer text is refused
  // before the copy.
  if (text.empty() || text.size() >= sizeof buf) return std::nullopt;
  text.copy(buf, text.size());
  buf[text.size()] = '\0';
  in_addr a;
  if (inet_pton(AF_INET, buf, &a) != 1) return std::nullopt;
  return a.s_addr;
}

std::optional<std::vector<uint32_t>> ParseIPv4List(std::string_view text) {
  std::vector<uint32_t> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of(" ,\t", at);
    const std::string_view item = text.substr(at, end == std::string_view::npos ? text.npos : end - at);
    if (!item.empty()) {
      const auto a = ParseIPv4(item);
      if (!a) return std::nullopt;
      out.push_back(*a);
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return out;
}

uint32_t PrefixMask(unsigned prefix) {
  // Shifting 32 bits by 32 is undefined, so prefix 0 stands apart; 24 shifts by 8, giving
  // 255.255.255.0.
  return htonl(prefix == 0 ? 0 : prefix >= 32 ? ~uint32_t{0} : ~uint32_t{0} << (32 - prefix));
}

}  // namespace dev::core
