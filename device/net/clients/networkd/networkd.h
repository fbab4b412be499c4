// systemd-networkd: leases in run/systemd/netif/leases/IFINDEX, the
// link's state in run/systemd/netif/links/IFINDEX (both readable by any
// user), the link's configuration in the .network file that names;
// requests through networkctl, which needs networkd on the system bus.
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

// A lease file, written at writtenAt (networkd writes it anew for every
// lease it gets, a renewed one too).
std::optional<Lease> ParseLease(std::string_view text, int64_t writtenAt);

// A link state file: the link's .network file and its drop-ins, in the
// order they apply.
std::vector<std::string> NetworkFiles(std::string_view linkState);

// Whether a .network file asks for DHCPv4, given what the files before it
// asked for (a later DHCP= overrides an earlier one).
bool AsksForDhcp4(std::string_view networkFile, bool before);

}  // namespace dev::net::networkd
