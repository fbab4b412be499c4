/*
 * Edits a held copy of the kernel's network tables so that it need not be dumped again for each
 * change. The Set methods replace a whole table and clear its stale mark where it has one; Apply
 * sends each notification by type to the New and Delete methods, which change the table in place.
 * Where a message does not settle the result, they mark the table stale and leave its old entries
 * standing until the next Set call. Route edits use binary search, so they depend on the order
 * SetRoutes checks.
 */
#include "device/net/kernel_tables.h"

#include <arpa/inet.h>
#include <linux/if.h>
#include <linux/rtnetlink.h>

#include <libmnl/libmnl.h>
#include <sys/socket.h>

#include <algorithm>
#include <tuple>

#include "device/net/netlink_walk.h"

namespace dev::net {
namespace {

// Scope and other fields may differ: a notification that changes only those updates the held entry
// instead of adding a second one.
bool SameAddress(const Address& a, const Address& b) {
  return a.address == b.address && a.prefix == b.prefix && a.peer == b.peer;
}


// An IPv6 route a router advertisement made.
bool FromRouterAdvertisement(const nlmsghdr* nlh) {
  // A payload shorter than the header must be turned away before the cast reads it.
  if (mnl_nlmsg_get_payload_len(nlh) < sizeof(rtmsg)) return false;
  const auto* rtm = static_cast<const rtmsg*>(mnl_nlmsg_get_payload(nlh));
  return rtm->rtm_family == AF_INET6 && rtm->rtm_protocol == RTPROT_RA;
}

// What the kernel's routing table tells routes apart by.
auto RouteKey(const Route& r) {
  return std::make_tuple(ntohl(r.destination), -int{r.destinationLength}, -int{r.tos}, r.priority);
}

}  // namespace

// Counts IPv4 addresses only; addresses6 is left out.
size_t KernelTables::AddressCount() const {
  size_t n = 0;
  for (const auto& [index, list] : addresses) n += list.size();
  return n;
}

template <typename Hops>
bool Through(const Hops& hops, uint32_t link) {
  return std::any_of(hops.begin(), hops.end(), [&](const auto& h) { return h.index == link; });
}

bool RouteOrder(const Route& a, const Route& b) { return RouteKey(a) < RouteKey(b); }

void TableMirror::SetLinks(std::vector<Link> links) {
  tables_.links.clear();
  // Should an index come twice, the later link replaces the earlier.
  for (Link& l : links) tables_.links[l.index] = std::move(l);
  ++generation_;
}

void TableMirror::SetAddresses(std::vector<Address> addresses, uint32_t nowCentiseconds) {
  tables_.addresses.clear();
  for (Address& a : addresses) {
    // KernelMirror takes this moment before its dump begins, so the stamp is no later than the
    // reading.
    a.readCentiseconds = nowCentiseconds;
    tables_.addresses[a.index].push_back(a);
  }
  addressesStale_ = false;
  ++generation_;
}

void TableMirror::SetAddresses6(std::vector<Address6> addresses) {
  tables_.addresses6.clear();
  for (Address6& a : addresses) tables_.addresses6[a.index].push_back(a);
  addresses6Stale_ = false;
  ++generation_;
}

void TableMirror::SetDefaultRoutes6(std::vector<DefaultRoute6> routes) {
  tables_.defaultRoutes6 = std::move(routes);
  routes6Stale_ = false;
  ++generation_;
}

void TableMirror::SetRoutes(std::vector<Route> routes) {
  // Has to run before the move below empties the vector. NewRoute and DeleteRoute search by this
  // order, and touch nothing while it does not hold.
  routeOrderKnown_ = std::is_sorted(routes.begin(), routes.end(), RouteOrder);
  tables_.routes = std::move(routes);
  routesStale_ = false;
  ++generation_;
}

bool TableMirror::Apply(std::span<const unsigned char> messages, uint32_t nowCentiseconds) {
  return EachMessage(messages, [&](const nlmsghdr* nlh) {
    // Counted even for a message that changes nothing: the generation may rise over equal tables,
    // but the tables must not change under an equal generation.
    ++generation_;
    switch (nlh->nlmsg_type) {
      case RTM_NEWLINK:
        if (auto l = LinkOf(nlh)) NewLink(std::move(*l));
        break;
      case RTM_DELLINK:
        if (auto l = LinkOf(nlh)) DeleteLink(*l);
        break;
      case RTM_NEWADDR:
        if (auto a = AddressOf(nlh)) {
          a->readCentiseconds = nowCentiseconds;
          NewAddress(*a);
        } else if (const auto a6 = Address6Of(nlh)) {
          NewAddress6(*a6);
        }
        break;
      case RTM_DELADDR:
        if (auto a = AddressOf(nlh)) {
          DeleteAddress(*a);
        } else if (const auto a6 = Address6Of(nlh)) {
          DeleteAddress6(*a6);
        }
        break;
      case RTM_NEWROUTE:
        if (auto r = RouteOf(nlh)) {
          NewRoute(std::move(*r), nlh->nlmsg_flags & NLM_F_REPLACE);
        } else if (DefaultRoute6Of(nlh)) {
          routes6Stale_ = true;
        }
        // A router's prefix brings addresses the kernel announces later.
        if (FromRouterAdvertisement(nlh)) addresses6Stale_ = true;
        break;
      case RTM_DELROUTE:
        if (auto r = RouteOf(nlh)) {
          DeleteRoute(*r);
        } else if (DefaultRoute6Of(nlh)) {
          routes6Stale_ = true;
        }
        break;
      default:
        break;
    }
  });
}

bool TableMirror::RoutesUse(uint32_t link) const {
  return std::any_of(tables_.routes.begin(), tables_.routes.end(), [&](const Route& r) { return Through(r.hops, link); });
}

bool TableMirror::DefaultRoutes6Use(uint32_t link) const {
  return std::any_of(tables_.defaultRoutes6.begin(), tables_.defaultRoutes6.end(),
                     [&](const DefaultRoute6& r) { return Through(r.hops, link); });
}

void TableMirror::NewLink(Link link) {
  const auto known = tables_.links.find(link.index);
  // Looked up before operator[] below adds an entry for an unknown index, after which a new link
  // could not be told from a known one.
  if (known == tables_.links.end() || known->second.flags != link.flags) addresses6Stale_ = true;
  Link& held = tables_.links[link.index];
  // Reads the old flags, so it must come before the move overwrites them. Only a change from up to
  // down marks routes, and only if one goes through this link.
  if ((held.flags & IFF_UP) && !(link.flags & IFF_UP)) {
    if (RoutesUse(link.index)) routesStale_ = true;
    if (DefaultRoutes6Use(link.index)) routes6Stale_ = true;
  }
  held = std::move(link);
}

void TableMirror::DeleteLink(const Link& link) {
  tables_.links.erase(link.index);
  tables_.addresses.erase(link.index);
  tables_.addresses6.erase(link.index);
  // The routes themselves stay listed until the next dump; a link no route uses costs no dump.
  if (RoutesUse(link.index)) routesStale_ = true;
  if (DefaultRoutes6Use(link.index)) routes6Stale_ = true;
}

void TableMirror::NewAddress6(const Address6& address) {
  // One address once a link, whatever its prefix.
  std::vector<Address6>& list = tables_.addresses6[address.index];
  const auto held =
      std::find_if(list.begin(), list.end(), [&](const Address6& a) { return a.address == address.address; });
  // Overwritten where it stands, so an update does not change the order.
  if (held != list.end()) {
    *held = address;
    return;
  }
  // As the kernel keeps them: wider scopes first, and a new address before
  // the others of its scope.
  const auto at =
      std::find_if(list.begin(), list.end(), [&](const Address6& a) { return a.scope >= address.scope; });
  // With scopes 0 and 253 held, a new address of scope 253 goes between them and one of scope 0
  // before both.
  list.insert(at, address);
}

void TableMirror::DeleteAddress6(const Address6& address) {
  const auto list = tables_.addresses6.find(address.index);
  if (list == tables_.addresses6.end()) return;
  std::erase_if(list->second, [&](const Address6& a) { return a.address == address.address; });
  if (list->second.empty()) tables_.addresses6.erase(list);
}

void TableMirror::NewAddress(Address address) {
  std::vector<Address>& list = tables_.addresses[address.index];
  const auto held = std::find_if(list.begin(), list.end(), [&](const Address& a) { return SameAddress(a, address); });
  // The entry is updated at its old place even when the kernel has moved it; the stale mark gets
  // the true order from a dump.
  if (held != list.end()) {
    // A secondary address made primary has been moved among the primaries.
    if (IsSecondary(*held) && !IsSecondary(address)) addressesStale_ = true;
    *held = address;
    return;
  }
  // As the kernel keeps them: a secondary address last, a primary one after
  // the last primary of the same or a wider scope.
  auto at = list.end();
  // With primaries of scopes 253 and 0 held in that order, a new primary of scope 253 goes between
  // them, and one of scope 0 after both. With no primary to follow, it goes to the front, ahead of
  // the secondaries.
  if (!IsSecondary(address)) {
    at = list.begin();
    for (auto i = list.begin(); i != list.end(); ++i)
      if (!IsSecondary(*i) && address.scope <= i->scope) at = i + 1;
  }
  list.insert(at, address);
}

void TableMirror::DeleteAddress(const Address& address) {
  const auto list = tables_.addresses.find(address.index);
  if (list != tables_.addresses.end()) {
    std::erase_if(list->second, [&](const Address& a) { return SameAddress(a, address); });
    // An emptied list must go, since the test below takes an entry to mean that the link still has
    // an address.
    if (list->second.empty()) tables_.addresses.erase(list);
  }
  // With its last address a link loses every route through it.
  const bool last = !tables_.addresses.contains(address.index);
  // A route that names the address as its source is affected even while the link keeps other
  // addresses.
  if ((last && RoutesUse(address.index)) ||
      std::any_of(tables_.routes.begin(), tables_.routes.end(),
                  [&](const Route& r) { return r.source == address.address; }))
    routesStale_ = true;
}

void TableMirror::NewRoute(Route route, bool replace) {
  if (!routeOrderKnown_) {
    routesStale_ = true;
    return;
  }
  auto& routes = tables_.routes;
  // The held routes that share the new one's key. When there are none, first equals last and is
  // the one place where inserting keeps the list sorted.
  const auto [first, last] = std::equal_range(routes.begin(), routes.end(), route, RouteOrder);
  if (std::find(first, last, route) != last) return;  // one the mirror holds already
  if (first == last) {
    routes.insert(first, std::move(route));
  } else if (replace) {
    *first = std::move(route);
  } else {
    // Appended or prepended beside a route of the same key: where it went
    // is the kernel's to say.
    routesStale_ = true;
  }
}

void TableMirror::DeleteRoute(const Route& route) {
  if (!routeOrderKnown_) {
    routesStale_ = true;
    return;
  }
  auto& routes = tables_.routes;
  const auto [first, last] = std::equal_range(routes.begin(), routes.end(), route, RouteOrder);
  const auto held = std::find(first, last, route);
  // The kernel removed a route the mirror does not hold as described, so the two have drifted
  // apart and only a dump can settle it.
  if (held == last) {
    routesStale_ = true;
    return;
  }
  routes.erase(held);
}

}  // namespace dev::net
