// systemd-networkd: leases in run/systemd/netif/leases/IFINDEX, the
// link's state in run/systemd/netif/links/IFINDEX (both readable by any
// user), the link's configuration in the .network file that names; its
// account of a link on the system bus (Link.Describe, any user's to ask);
// requests as networkctl makes them (link_requests.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/net/lease.h"

namespace dev::net {
class DhcpClient;
struct ClientContext;
}  // namespace dev::net

namespace dev::net::networkd {

std::unique_ptr<DhcpClient> MakeClient(const ClientContext& context);

// A lease file: the lease, its times not set, and its lease time
// (LIFETIME). networkd writes the file as it gets a lease anew, not for a
// renewal that brings the same lease (renewals.h).
struct LeaseFile {
  Lease lease;
  std::optional<int64_t> leaseTime;
  // The lease with its times, obtained at that moment.
  Lease ObtainedAt(int64_t moment) const;
};
std::optional<LeaseFile> ParseLease(std::string_view text);

// The object path of a link on networkd's bus.
std::string LinkPath(uint32_t index);

// Link.Describe()'s JSON of a link: where the valid lifetime of its IPv4
// address ends, in microseconds on CLOCK_BOOTTIME; nothing for a lifetime
// that lasts forever, or an address the link does not have.
std::optional<int64_t> ValidLifetimeEnd(std::string_view describe, uint32_t address);

// A link state file: the link's .network file and its drop-ins, in the
// order they apply.
std::vector<std::string> NetworkFiles(std::string_view linkState);

// Whether a .network file asks for DHCPv4, given what the files before it
// asked for (a later DHCP= overrides an earlier one).
bool AsksForDhcp4(std::string_view networkFile, bool before);

}  // namespace dev::net::networkd
