// dhcpcd -U: the lease as the daemon tells any user, one name=value a line
// (values possibly in single quotes); "reason=" starts each protocol's
// block.
#include <string>

#include "device/net/clients/dhcpcd/dhcpcd.h"
#include "device/net/text_tables.h"

namespace dev::net::dhcpcd {
namespace {

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') return v.substr(1, v.size() - 2);
  return v;
}

struct Block {
  bool dhcp = false;
  Lease lease;
  std::optional<int64_t> lifetime;
};

}  // namespace

std::optional<Lease> ParseDump(std::string_view text, int64_t obtainedAt) {
  std::optional<Block> found;
  Block block;
  const auto close = [&] {
    if (block.dhcp && block.lease.address != 0 && !found) found = block;
    block = Block{};
  };
  EachLine(text, [&](std::string_view line) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    const std::string_view name = line.substr(0, eq), value = Unquote(line.substr(eq + 1));
    if (name == "reason") close();
    if (name == "protocol") block.dhcp = value == "dhcp";
    if (name == "ip_address") block.lease.address = ParseIPv4(value).value_or(0);
    if (name == "dhcp_server_identifier") block.lease.server = ParseIPv4(value).value_or(0);
    if (name == "netbios_name_servers") block.lease.wins = ParseIPv4List(value).value_or(std::vector<uint32_t>{});
    if (name == "dhcp_lease_time") block.lifetime = ParseDecimal(value);
  });
  close();
  if (!found) return std::nullopt;
  Lease lease = found->lease;
  if (found->lifetime) {
    lease.obtained = obtainedAt;
    lease.expires = obtainedAt + *found->lifetime;
  }
  return lease;
}

}  // namespace dev::net::dhcpcd
