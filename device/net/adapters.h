// The adapters as the IP Helper lists them, assembled from one dump each of
// the kernel's links, IPv4 addresses and IPv4 routes, with a description and
// the DHCP lease of each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/net/lease.h"
#include "device/net/rtnl_records.h"

namespace dev::net {

struct KernelTables {
  std::vector<Link> links;
  std::vector<Address> addresses;
  std::vector<Route> routes;
};

// One dump of each table; nothing when any of them fails.
std::optional<KernelTables> ReadKernelTables();

struct Adapter {
  Link link;
  unsigned type = 0;  // MIB_IF_TYPE_* / IF_TYPE_*
  std::string description;
  std::vector<Address> addresses;  // kernel order
  std::vector<uint32_t> gateways;  // default routes through the link
  std::optional<Lease> lease;
};

// Whether the IP Helper lists a link: every one but loopback.
bool IsListed(const Link& link);

// Every link but loopback, in the kernel's order, with its addresses and
// default gateways, type and description; leases are not looked up.
std::vector<Adapter> AssembleAdapters(const KernelTables& tables);

// What the adapter list of the moment is: tables, descriptions and, when
// asked for, leases.
std::optional<std::vector<Adapter>> CurrentAdapters(bool withLeases = true);

// The listed links of the moment, from one link dump.
std::optional<std::vector<Link>> CurrentLinks();

// The platform's adapter type for a link type (ARPHRD_*).
unsigned AdapterType(uint16_t linkType, bool wireless);

}  // namespace dev::net
