// dhcpcd -U: the lease as the daemon tells any user, a frame for each
// protocol, each frame the variables its hook scripts get ("new_" before
// the lease's own), every one "name=value" ended by a zero byte.
#include <string>

#include "device/core/dotted_quad.h"
#include "device/net/clients/dhcpcd/dhcpcd.h"
#include "device/net/text_tables.h"

namespace dev::net::dhcpcd {
namespace {

struct Block {
  bool dhcp = false;
  Lease lease;
  std::optional<int64_t> lifetime;
};

Block Read(std::string_view frame) {
  Block block;
  while (!frame.empty()) {
    const size_t end = frame.find('\0');
    std::string_view variable = frame.substr(0, end);
    frame.remove_prefix(end == std::string_view::npos ? frame.size() : end + 1);
    if (variable.starts_with("new_")) variable.remove_prefix(4);
    const size_t eq = variable.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = variable.substr(0, eq), value = variable.substr(eq + 1);
    if (name == "protocol") block.dhcp = value == "dhcp";
    if (name == "ip_address") block.lease.address = core::ParseIPv4(value).value_or(0);
    if (name == "dhcp_server_identifier") block.lease.server = core::ParseIPv4(value).value_or(0);
    if (name == "netbios_name_servers") block.lease.wins = core::ParseIPv4List(value).value_or(std::vector<uint32_t>{});
    if (name == "dhcp_lease_time") block.lifetime = ParseDecimal(value);
  }
  return block;
}

}  // namespace

std::optional<Lease> ParseDump(std::span<const std::string> frames, int64_t obtainedAt) {
  for (const std::string& frame : frames) {
    const Block block = Read(frame);
    if (!block.dhcp || block.lease.address == 0) continue;
    Lease lease = block.lease;
    if (block.lifetime) SetLeaseTimes(lease, obtainedAt, *block.lifetime);
    return lease;
  }
  return std::nullopt;
}

}  // namespace dev::net::dhcpcd
