// systemd-networkd's lease file: KEY=VALUE lines, values possibly quoted.
#include "device/net/lease_formats.h"
#include "device/net/text_tables.h"

namespace dev::net {
namespace {

std::string_view Unquote(std::string_view v) {
  // The length test keeps a lone quote mark, which is both front and back, from being cut.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

std::optional<Lease> ParseNetworkdLease(std::string_view text, int64_t writtenAt) {
  Lease lease;
  lease.source = LeaseSource::kNetworkd;
  std::optional<int64_t> lifetime;
  EachLine(text, [&](std::string_view line) {
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string_view::npos) return;
    const std::string_view key = line.substr(0, eq), value = Unquote(line.substr(eq + 1));
    if (key == "ADDRESS") lease.address = ParseIPv4(value).value_or(0);
    if (key == "SERVER_ADDRESS") lease.server = ParseIPv4(value).value_or(0);
    if (key == "LIFETIME") lifetime = ParseDecimal(value);
  });
  // An ADDRESS that did not parse was stored as 0 and refuses the whole lease; an unreadable
  // SERVER_ADDRESS only leaves the server 0.
  if (lease.address == 0) return std::nullopt;
  // LIFETIME counts from writtenAt: 1000 with LIFETIME=3600 expires at 4600. Without it both times
  // keep their defaults.
  if (lifetime) {
    lease.obtained = writtenAt;
    lease.expires = writtenAt + *lifetime;
  }
  return lease;
}

}  // namespace dev::net
