/*
 * Turns the text of system files into values, line by line through EachLine and mostly word by
 * word through Words. The words are views into the caller's text, so that text must outlive them;
 * results that are returned as strings are copies. Malformed lines are skipped rather than failing
 * the whole parse.
 */
#include "device/net/text_tables.h"

#include <charconv>

#include "device/core/dotted_quad.h"

namespace dev::net {

std::optional<int64_t> ParseDecimal(std::string_view text) {
  // Nineteen digits can still exceed int64_t, as 9999999999999999999 does; from_chars then reports
  // an error.
  if (text.empty() || text.size() > 19) return std::nullopt;
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end check refuses trailing characters such as "12x", and the sign check is needed because
  // from_chars accepts a minus.
  if (ec != std::errc() || end != text.data() + text.size() || v < 0) return std::nullopt;
  return v;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    const size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    size_t end = line.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

// "Udp: InDatagrams NoPorts" followed by "Udp: 7 2" gives InDatagrams 7 and NoPorts 2 under "Udp".
SnmpTable SnmpTable::Parse(std::string_view text) {
  SnmpTable table;
  std::vector<std::string_view> names;  // the last name line, label first
  EachLine(text, [&](std::string_view line) {
    const auto words = Words(line);
    if (words.empty() || words[0].size() < 2 || words[0].back() != ':') return names.clear();
    // Only the first word after the label decides between names and values. A label alone counts
    // as a name line.
    const bool numeric = words.size() > 1 && (words[1][0] == '-' || (words[1][0] >= '0' && words[1][0] <= '9'));
    if (!numeric) {
      names = words;
      return;
    }
    // Label and word count must both match, or values would land under the wrong names.
    if (names.empty() || names[0] != words[0] || names.size() != words.size()) return names.clear();
    std::vector<Column> group;
    for (size_t i = 1; i < words.size(); ++i) {
      int64_t v = 0;
      const auto [end, ec] = std::from_chars(words[i].data(), words[i].data() + words[i].size(), v);
      if (ec != std::errc() || end != words[i].data() + words[i].size()) return names.clear();
      group.push_back({std::string(words[0].substr(0, words[0].size() - 1)), std::string(names[i]), v});
    }
    // Columns are added only once the whole line has parsed, so a bad number leaves no partial
    // group.
    table.columns_.insert(table.columns_.end(), group.begin(), group.end());
    names.clear();
  });
  return table;
}

std::optional<int64_t> SnmpTable::Value(std::string_view protocol, std::string_view column) const {
  // With duplicate columns the first one wins.
  for (const Column& c : columns_)
    if (c.protocol == protocol && c.name == column) return c.value;
  return std::nullopt;
}

std::optional<uint32_t> CountTableRows(std::string_view text) {
  bool heading = false;
  uint32_t rows = 0;
  EachLine(text, [&](std::string_view line) {
    const auto words = Words(line);
    if (words.empty()) return;
    if (!heading) {
      heading = words[0] == "sl";
      return;
    }
    const std::string_view n = words[0];
    // The colon must be the only non-digit and come last: "12:" counts, "a2:" does not. A heading
    // without rows gives 0, not nothing.
    if (n.size() >= 2 && n.back() == ':' && n.find_first_not_of("0123456789") == n.size() - 1) ++rows;
  });
  if (!heading) return std::nullopt;
  return rows;
}

ResolverConfig ParseResolvConf(std::string_view text) {
  ResolverConfig config;
  std::string search;
  EachLine(text, [&](std::string_view line) {
    const auto words = Words(line);
    if (words.size() < 2 || words[0][0] == '#' || words[0][0] == ';') return;
    if (words[0] == "nameserver") {
      // IPv6 servers have no place in the platform's 16-character texts.
      if (const auto a = core::ParseIPv4(words[1])) config.servers.push_back(*a);
    } else if (words[0] == "domain") {
      config.domain = std::string(words[1]);
    } else if (words[0] == "search") {
      search = std::string(words[1]);
    }
  });
  // Applied after all lines, so a domain line wins wherever it stands.
  if (config.domain.empty()) config.domain = search;
  return config;
}

std::optional<std::string> UdevProperty(std::string_view text, std::string_view key) {
  std::optional<std::string> found;
  EachLine(text, [&](std::string_view line) {
    if (found || line.size() < 3 || line.substr(0, 2) != "E:") return;
    line.remove_prefix(2);
    // Requiring '=' right after the key keeps "ID" from matching "E:ID_BUS=pci".
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
      found = std::string(line.substr(key.size() + 1));
  });
  return found;
}

}  // namespace dev::net
