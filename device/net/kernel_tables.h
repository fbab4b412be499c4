// The kernel's links, IPv4 addresses and main-table IPv4 routes as a dump
// would give them, kept from one dump of each and changed by the kernel's
// notifications, which carry the same messages. The kernel changes some
// routes without notifying (those through a link that goes down or away or
// loses its last address, those whose source address goes away) and
// reorders a link's addresses when it promotes one: such a change marks
// its table stale, to be dumped again.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "device/net/rtnl_messages.h"

namespace dev::net {

struct KernelTables {
  std::map<uint32_t, Link> links;  // by index
  std::map<uint32_t, std::vector<Address>> addresses;  // by link, each link's in the kernel's order
  std::vector<Route> routes;  // in the kernel's order
  size_t AddressCount() const;
};

// The kernel's order of a routing table's dump: by destination, longer
// prefixes first, then higher type of service, then lower metric.
bool RouteOrder(const Route& a, const Route& b);

class TableMirror {
 public:
  // A whole table, as its dump gave it, read at this moment (centiseconds
  // on the kernel's address time-stamp clock).
  void SetLinks(std::vector<Link> links);
  void SetAddresses(std::vector<Address> addresses, uint32_t nowCentiseconds);
  void SetRoutes(std::vector<Route> routes);

  // Applies the notifications of one read; false when it holds bytes that
  // are not whole messages.
  bool Apply(std::span<const unsigned char> messages, uint32_t nowCentiseconds);

  const KernelTables& Tables() const { return tables_; }
  bool AddressesStale() const { return addressesStale_; }
  bool RoutesStale() const { return routesStale_; }
  // Changes whenever the tables do.
  uint64_t Generation() const { return generation_; }

 private:
  void NewLink(Link link);
  void DeleteLink(const Link& link);
  void NewAddress(Address address);
  void DeleteAddress(const Address& address);
  void NewRoute(Route route, bool replace);
  void DeleteRoute(const Route& route);
  bool RoutesUse(uint32_t link) const;

  KernelTables tables_;
  // Whether the last route dump came in the order RouteOrder gives; if not,
  // every route change is left to a new dump.
  bool routeOrderKnown_ = true;
  bool addressesStale_ = false;
  bool routesStale_ = false;
  uint64_t generation_ = 0;
};

}  // namespace dev::net
