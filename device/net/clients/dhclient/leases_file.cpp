// ISC dhclient's leases file: blocks "lease { statement; ... }", appended as
// leases come in, so the last block for an interface is its current lease.
#include <cstdio>
#include <ctime>
#include <string>

#include "device/core/dotted_quad.h"
#include "device/net/clients/dhclient/dhclient.h"
#include "device/net/text_tables.h"

namespace dev::net::dhclient {
namespace {

// Splits the file into words, quoted strings (quotes removed), and the
// single characters { } ; — comments run from # to the line's end.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  // The next token, empty at the end.
  std::string_view Next() {
    for (;;) {
      while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
      if (at_ < text_.size() && text_[at_] == '#') {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
        continue;
      }
      break;
    }
    if (at_ >= text_.size()) return {};
    const size_t start = at_;
    const char c = text_[at_];
    if (c == '{' || c == '}' || c == ';') return text_.substr(at_++, 1);
    if (c == '"') {
      const size_t close = text_.find('"', start + 1);
      at_ = close == std::string_view::npos ? text_.size() : close + 1;
      return text_.substr(start + 1, (close == std::string_view::npos ? text_.size() : close) - start - 1);
    }
    while (at_ < text_.size() && !IsBlank(text_[at_]) && text_[at_] != '{' && text_[at_] != '}' &&
           text_[at_] != ';' && text_[at_] != '"' && text_[at_] != '#')
      ++at_;
    return text_.substr(start, at_ - start);
  }

  bool AtEnd() const { return at_ >= text_.size(); }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  std::string_view text_;
  size_t at_ = 0;
};

// "W YYYY/MM/DD HH:MM:SS" (GMT) or "epoch N": seconds since 1970.
std::optional<int64_t> ParseWhen(const std::vector<std::string_view>& words) {
  if (words.size() == 3 && words[1] == "epoch") return ParseDecimal(words[2]);
  if (words.size() != 4) return std::nullopt;
  unsigned y, mo, d, h, mi, s;
  char tail;
  const std::string date(words[2]), time(words[3]);
  if (std::sscanf(date.c_str(), "%4u/%2u/%2u%c", &y, &mo, &d, &tail) != 3 ||
      std::sscanf(time.c_str(), "%2u:%2u:%2u%c", &h, &mi, &s, &tail) != 3)
    return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
  std::tm when{};
  when.tm_year = static_cast<int>(y) - 1900;
  when.tm_mon = static_cast<int>(mo) - 1;
  when.tm_mday = static_cast<int>(d);
  when.tm_hour = static_cast<int>(h);
  when.tm_min = static_cast<int>(mi);
  when.tm_sec = static_cast<int>(s);
  const time_t seconds = timegm(&when);
  // A day the month does not have (timegm would carry it into the next).
  if (when.tm_mday != static_cast<int>(d)) return std::nullopt;
  return int64_t{seconds};
}

struct Block {
  std::string interface;
  Lease lease;
  std::optional<int64_t> leaseTime;
  std::optional<int64_t> expiry;
  bool never = false;  // "expire never;": an infinite lease
};

void Apply(const std::vector<std::string_view>& w, Block& b) {
  if (w.empty()) return;
  if (w[0] == "interface" && w.size() == 2) b.interface = std::string(w[1]);
  if (w[0] == "fixed-address" && w.size() == 2) b.lease.address = core::ParseIPv4(w[1]).value_or(0);
  if (w[0] == "expire" && w.size() == 2 && w[1] == "never") b.never = true;
  if (w[0] == "expire" && w.size() != 2) b.expiry = ParseWhen(w);
  if (w[0] != "option" || w.size() < 3) return;
  // List values come as one word with commas, or as several words.
  std::string value;
  for (size_t i = 2; i < w.size(); ++i) value.append(w[i]).append(" ");
  if (w[1] == "dhcp-server-identifier") b.lease.server = core::ParseIPv4(w[2]).value_or(0);
  if (w[1] == "dhcp-lease-time") b.leaseTime = ParseDecimal(w[2]);
  if (w[1] == "netbios-name-servers") b.lease.wins = core::ParseIPv4List(value).value_or(std::vector<uint32_t>{});
}

// A complete block replaces the interface's earlier one.
void Keep(const Block& b, std::vector<std::pair<std::string, Lease>>& leases) {
  if (b.interface.empty() || b.lease.address == 0) return;
  Lease lease = b.lease;
  if (b.never) {
    lease.infinite = true;
  } else if (b.expiry) {
    SetLeaseTimesByExpiry(lease, *b.expiry, b.leaseTime);
  }
  for (auto& [name, kept] : leases)
    if (name == b.interface) {
      kept = lease;
      return;
    }
  leases.emplace_back(b.interface, lease);
}

}  // namespace

std::vector<std::pair<std::string, Lease>> ParseLeases(std::string_view text) {
  Tokens tokens(text);
  std::vector<std::pair<std::string, Lease>> leases;
  int depth = 0;
  std::optional<Block> open;  // the lease block being read, at depth 1
  std::vector<std::string_view> words;
  while (!tokens.AtEnd()) {
    const std::string_view t = tokens.Next();
    if (t.empty()) break;
    if (t == "{") {
      if (depth == 0 && words.size() == 1 && words[0] == "lease") open.emplace();
      ++depth;
      words.clear();
    } else if (t == "}") {
      if (depth == 0) break;
      if (--depth == 0 && open) {
        Keep(*open, leases);
        open.reset();
      }
      words.clear();
    } else if (t == ";") {
      if (open && depth == 1) Apply(words, *open);
      words.clear();
    } else {
      words.push_back(t);
    }
  }
  return leases;
}

}  // namespace dev::net::dhclient
