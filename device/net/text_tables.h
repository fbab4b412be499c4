// Parsers of the system's text files, each taking the file's contents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dev::net {

// /proc/net/snmp: per protocol a line of column names and a line of values.
class SnmpTable {
 public:
  // A group whose value line does not match its name line is left out.
  static SnmpTable Parse(std::string_view text);
  // The value in the protocol's (e.g. "Tcp") column of that name.
  std::optional<int64_t> Value(std::string_view protocol, std::string_view column) const;

 private:
  struct Column {
    std::string protocol, name;
    int64_t value;
  };
  std::vector<Column> columns_;
};

// The data rows of a /proc/net/tcp or /proc/net/udp table (all lines but
// the heading that start with an entry number); nothing when it has no
// heading.
std::optional<uint32_t> CountTableRows(std::string_view text);

// resolv.conf: the IPv4 name servers in order, and the domain (the domain
// line, else the first search entry).
struct ResolverConfig {
  std::vector<uint32_t> servers;  // network order
  std::string domain;
};
ResolverConfig ParseResolvConf(std::string_view text);

// A udev database entry of a device: the value of property "E:key=value".
std::optional<std::string> UdevProperty(std::string_view text, std::string_view key);

// Calls fn(line) for each line of the text, without its line end.
template <typename Fn>
void EachLine(std::string_view text, Fn fn) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    fn(line);
    at = end + 1;
  }
}

// A decimal number of at most 19 digits; nothing for anything else.
std::optional<int64_t> ParseDecimal(std::string_view text);

// The blank-separated words of a line.
std::vector<std::string_view> Words(std::string_view line);

}  // namespace dev::net
