// An adapter as the IP Helper lists it: a link of the kernel's with its
// IPv4 addresses, default gateways, description and DHCP hold; beside
// them its IPv6 addresses and default gateways, which the platform's
// records do not hold (--json shows them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/net/lease.h"
#include "device/net/rtnl_messages.h"

namespace dev::net {

// A next hop of a default route of the main table through the link.
struct Gateway {
  uint32_t address = 0;  // network order
  uint32_t metric = 0;   // the route's priority: the lower, the more preferred
  uint8_t tos = 0;       // a route for that type of service only, unless 0
  bool operator==(const Gateway&) const = default;
};

struct Gateway6 {
  Ipv6Bytes address{};
  uint32_t metric = 0;
  bool operator==(const Gateway6&) const = default;
};

struct Adapter {
  Link link;
  unsigned type = 0;  // MIB_IF_TYPE_* / IF_TYPE_*
  std::string description;
  std::vector<Address> addresses;  // kernel order
  std::vector<Gateway> gateways;   // kernel order
  std::vector<Address6> ipv6Addresses;  // kernel order
  std::vector<Gateway6> ipv6Gateways;   // kernel order
  DhcpHold dhcp;
};

// The gateway the kernel takes for the link, as `ip route get` does: of
// the routes for every type of service, the lowest metric, the first of
// equals; null when there is none.
const Gateway* PreferredGateway(const std::vector<Gateway>& gateways);

// The address the adapter uses: the one a client holds a lease for, else
// the first that is not secondary; null without an address.
const Address* PrimaryAddress(const Adapter& adapter);

}  // namespace dev::net
