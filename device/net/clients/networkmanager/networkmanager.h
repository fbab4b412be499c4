// NetworkManager: each device's state and its DHCP4Config's options on the
// system bus, readable by any user; requests on the bus as nmcli makes
// them (device_requests.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/net/lease.h"

namespace dev::net {
class DhcpClient;
struct ClientContext;
}  // namespace dev::net

namespace dev::net::networkmanager {

std::unique_ptr<DhcpClient> MakeClient(const ClientContext& context);

// The options of a DHCP4Config, as name and text.
using DhcpOptions = std::vector<std::pair<std::string, std::string>>;
std::optional<Lease> LeaseFromOptions(const DhcpOptions& options);

}  // namespace dev::net::networkmanager
