/*
 * Takes one dump each of the kernel's links, IPv4 addresses and IPv4 routes and joins them by
 * interface index into a list of adapters. The links decide which adapters exist and in what
 * order; addresses and default gateways are then attached to them, and descriptions are made
 * distinct once the list is complete. CurrentAdapters runs the whole path and looks up leases
 * last, on finished adapters, while CurrentLinks needs only the link dump. Both leave out loopback
 * by the same test.
 */
#include "device/net/adapters.h"

#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/rtnetlink.h>

#include <unordered_map>

#include "device/net/description.h"
#include "device/net/lease_finder.h"
#include "device/net/netlink_dump.h"
#include "platform/iphelper.h"

namespace dev::net {
std::optional<KernelTables> ReadKernelTables() {
  auto links = DumpRecords(LinkDumpRequest, ParseLinks);
  auto addresses = DumpRecords(AddressDumpRequest, ParseAddresses);
  auto routes = DumpRecords(RouteDumpRequest, ParseRoutes);
  // A table that was read but holds no records still counts as success; only a failed dump gives
  // nothing.
  if (!links || !addresses || !routes) return std::nullopt;
  return KernelTables{std::move(*links), std::move(*addresses), std::move(*routes)};
}

unsigned AdapterType(uint16_t linkType, bool wireless) {
  switch (linkType) {
    case ARPHRD_ETHER:
    case ARPHRD_EETHER:
      // Linux presents an ordinary wireless interface as Ethernet, so the link type alone cannot
      // tell the two apart and the flag decides. The raw 802.11 types below need no flag.
      return wireless ? IF_TYPE_IEEE80211 : MIB_IF_TYPE_ETHERNET;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_PRISM:
    case ARPHRD_IEEE80211_RADIOTAP:
      return IF_TYPE_IEEE80211;
    case ARPHRD_IEEE802_TR:
      return MIB_IF_TYPE_TOKENRING;
    case ARPHRD_FDDI:
      return MIB_IF_TYPE_FDDI;
    case ARPHRD_PPP:
      return MIB_IF_TYPE_PPP;
    case ARPHRD_LOOPBACK:
      return MIB_IF_TYPE_LOOPBACK;
    case ARPHRD_SLIP:
    case ARPHRD_CSLIP:
    case ARPHRD_SLIP6:
    case ARPHRD_CSLIP6:
      return MIB_IF_TYPE_SLIP;
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_IP6GRE:
    case ARPHRD_NONE:
      return IF_TYPE_TUNNEL;
    default:
      return MIB_IF_TYPE_OTHER;
  }
}

std::vector<Adapter> AssembleAdapters(const KernelTables& tables) {
  std::vector<Adapter> adapters;
  // Kernel index to place in the vector, not to a pointer, since push_back may move the adapters.
  // With loopback at index 1 and links 2 and 5 listed, it holds 2 to 0 and 5 to 1.
  std::unordered_map<uint32_t, size_t> position;
  for (const Link& link : tables.links) {
    if (!IsListed(link)) continue;
    position[link.index] = adapters.size();
    Adapter a;
    a.link = link;
    const bool hardware = !link.parentDevice.empty();
    a.type = AdapterType(link.type, hardware && link.type == ARPHRD_ETHER && IsWireless(link));
    a.description = Describe(link, ReadDeviceFacts(link));
    adapters.push_back(std::move(a));
  }
  // An address whose index has no listed link is dropped: loopback's own, or one of a link that
  // appeared between the dumps.
  for (const Address& addr : tables.addresses)
    if (const auto p = position.find(addr.index); p != position.end()) adapters[p->second].addresses.push_back(addr);
  for (const Route& r : tables.routes)
    if (r.destinationLength == 0 && r.type == RTN_UNICAST && r.gateway != 0)
      if (const auto p = position.find(r.index); p != position.end()) adapters[p->second].gateways.push_back(r.gateway);
  // These pointers lead into the adapters themselves, so they are taken only after the last
  // push_back.
  std::vector<std::string*> descriptions;
  for (Adapter& a : adapters) descriptions.push_back(&a.description);
  MakeDistinct(descriptions);
  return adapters;
}

bool IsListed(const Link& link) { return link.type != ARPHRD_LOOPBACK && !(link.flags & IFF_LOOPBACK); }

std::optional<std::vector<Link>> CurrentLinks() {
  auto links = DumpRecords(LinkDumpRequest, ParseLinks);
  if (links) std::erase_if(*links, [](const Link& l) { return !IsListed(l); });
  return links;
}

std::optional<std::vector<Adapter>> CurrentAdapters(bool withLeases) {
  const auto tables = ReadKernelTables();
  if (!tables) return std::nullopt;
  std::vector<Adapter> adapters = AssembleAdapters(*tables);
  if (!withLeases) return adapters;
  // One finder, made with one reading of the clock, serves every adapter of this call.
  const LeaseFinder finder(Clock::Now());
  for (Adapter& a : adapters) a.lease = finder.Find(a);
  return adapters;
}

}  // namespace dev::net
