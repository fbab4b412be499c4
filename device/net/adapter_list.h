// The adapters as the IP Helper lists them, assembled from the mirror of
// the kernel's links, IPv4 addresses and IPv4 routes, with a description
// and the DHCP lease of each.
//
// MAP of device/net: the platform's IP Helper and sockets on live Linux.
// Everything meets at the adapter list of this header.
//   iphelper_adapters, _leases, _params, _statistics; sockets
//                  the platform's calls (named as device/sim/net's), each
//                  from a fresh look, laid into the caller's buffer by
//                  records (adapters) and network_params (host parameters)
//   kernel_mirror  the kernel's links, IPv4 addresses and routes: dumped
//                  once, kept by notifications (kernel_tables); every dump
//                  through one strict loop (netlink_dump, netlink_walk),
//                  every message read into a record (rtnl_records)
//   adapters       the list from the mirror; description names each
//   lease_finder   each adapter's lease from the DHCP clients of clients/
//                  (its map: clients/client.h), the kernel's lifetimes
//                  where a client keeps no times (lease_times); lease, the
//                  record; client_command, a client's own program run
//   files          every outside file, read as a regular file only, never
//                  blocking, capped; text_tables parses /proc, resolv.conf
//   statistics     the counters of /proc/net/snmp by column
//   host_lookup    the C library's host name and resolver
// Start reading at CurrentAdapters() in adapters.cpp, then kernel_mirror.cpp;
// for Renew and Release, iphelper_leases.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/net/kernel_tables.h"
#include "device/net/lease.h"
#include "device/net/rtnl_records.h"

namespace dev::net {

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

// Every link but loopback with its addresses and default gateways, type
// and description; leases are not looked up. The adapter that carries the
// default route comes first, the others follow in index order.
std::vector<Adapter> AssembleAdapters(const KernelTables& tables);

// The adapters of the moment without their leases; assembled again only
// when the kernel's tables have changed since the last call. Null when the
// kernel cannot be read; valid until the next call.
const std::vector<Adapter>* CurrentAdapterList();

// The same, with the address lifetimes of this moment and, when asked for,
// the leases.
std::optional<std::vector<Adapter>> CurrentAdapters(bool withLeases = true);

// The listed links of the moment.
std::optional<std::vector<Link>> CurrentLinks();

// The platform's adapter type for a link type (ARPHRD_*).
unsigned AdapterType(uint16_t linkType, bool wireless);

// The valid lifetime that a dump would give now for an address read
// earlier (both on the kernel's address time-stamp clock).
uint32_t ValidSecondsAt(const Address& address, uint32_t nowCentiseconds);

}  // namespace dev::net
