// NetworkManager: the options of the device's active DHCP4Config.
#include "device/core/dotted_quad.h"
#include "device/net/clients/networkmanager/networkmanager.h"
#include "device/net/text_tables.h"

namespace dev::net::networkmanager {

std::optional<Lease> LeaseFromOptions(const DhcpOptions& options) {
  // The options may come in any order, so the loop only gathers the two times, and they are
  // combined after it.
  Lease lease;
  std::optional<int64_t> expiry, lifetime;
  for (const auto& [name, value] : options) {
    if (name == "ip_address") lease.address = core::ParseIPv4(value).value_or(0);
    if (name == "dhcp_server_identifier") lease.server = core::ParseIPv4(value).value_or(0);
    if (name == "netbios_name_servers") lease.wins = core::ParseIPv4List(value).value_or(std::vector<uint32_t>{});
    if (name == "expiry") expiry = ParseDecimal(value);
    if (name == "dhcp_lease_time") lifetime = ParseDecimal(value);
  }
  // Address 0 means that ip_address was missing or did not parse.
  if (lease.address == 0) return std::nullopt;
  // For an infinite lease NetworkManager gives no expiry.
  if (expiry) {
    SetLeaseTimesByExpiry(lease, *expiry, lifetime);
  } else if (lifetime) {
    // A finite lifetime alone sets no times, as it does not tell when the lease began.
    lease.infinite = *lifetime == kInfiniteLeaseTime;
  }
  return lease;
}

}  // namespace dev::net::networkmanager
