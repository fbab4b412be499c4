#include "device/net/lease.h"

#include <arpa/inet.h>

#include <charconv>

namespace dev::net {

std::optional<uint32_t> ParseIPv4(std::string_view text) {
  char buf[INET_ADDRSTRLEN];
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

std::optional<int64_t> ParseDecimal(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 0) return std::nullopt;
  return v;
}

}  // namespace dev::net
