// The kernel's links, IPv4 and IPv6 addresses, main-table IPv4 routes and
// IPv6 default routes as a dump would give them, kept from one dump of
// each and changed by the kernel's notifications, which carry the same
// messages. The kernel changes some routes without notifying (those
// through a link that goes down or away or loses its last address, those
// whose source address goes away) and reorders a link's addresses when it
// promotes one: such a change marks its table stale, to be dumped again.
// IPv6 default routes change seldom, and where a new one goes among the
// others (a sibling of a multipath route, or one of its own) is the
// kernel's to say: each change of one marks them stale. The kernel makes
// IPv6 addresses of its own (a link's link-local one as it comes up, those
// of a router's prefix) and announces each only once its duplicate address
// detection ends, a second or more later: a change of a link's flags and a
// route a router advertisement made, which come before such addresses,
// mark the IPv6 addresses stale.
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
  std::map<uint32_t, std::vector<Address6>> addresses6;  // by link, each link's in the kernel's order
  std::vector<DefaultRoute6> defaultRoutes6;  // in the kernel's order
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
  void SetAddresses6(std::vector<Address6> addresses);
  void SetDefaultRoutes6(std::vector<DefaultRoute6> routes);

  // Applies the notifications of one read; false when it holds bytes that
  // are not whole messages.
  bool Apply(std::span<const unsigned char> messages, uint32_t nowCentiseconds);

  const KernelTables& Tables() const { return tables_; }
  bool AddressesStale() const { return addressesStale_; }
  bool RoutesStale() const { return routesStale_; }
  bool Addresses6Stale() const { return addresses6Stale_; }
  bool DefaultRoutes6Stale() const { return routes6Stale_; }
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
  bool DefaultRoutes6Use(uint32_t link) const;
  void NewAddress6(const Address6& address);
  void DeleteAddress6(const Address6& address);

  KernelTables tables_;
  // Whether the last route dump came in the order RouteOrder gives; if not,
  // every route change is left to a new dump.
  bool routeOrderKnown_ = true;
  bool addressesStale_ = false;
  bool routesStale_ = false;
  bool addresses6Stale_ = false;
  bool routes6Stale_ = false;
  uint64_t generation_ = 0;
};

}  // namespace dev::net
