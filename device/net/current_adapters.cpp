#include "device/net/current_adapters.h"

#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/rtnetlink.h>

#include <algorithm>
#include <unordered_map>

#include "device/net/description.h"
#include "device/net/kernel_mirror.h"
#include "device/net/lease_search.h"
#include "device/net/net_state.h"
#include "platform/iphelper.h"

namespace dev::net {

unsigned AdapterType(uint16_t linkType, bool wireless) {
  switch (linkType) {
    case ARPHRD_ETHER:
    case ARPHRD_EETHER:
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

std::vector<Adapter> AssembleAdapters(const KernelTables& tables, const SystemRoots& roots) {
  std::vector<Adapter> adapters;
  std::unordered_map<uint32_t, size_t> position;
  for (const auto& [index, link] : tables.links) {
    if (!IsListed(link)) continue;
    position[index] = adapters.size();
    Adapter a;
    a.link = link;
    const bool hardware = !link.parentDevice.empty();
    a.type = AdapterType(link.type, hardware && link.type == ARPHRD_ETHER && IsWireless(roots, link));
    a.description = Describe(link, ReadDeviceFacts(roots, link));
    if (const auto addresses = tables.addresses.find(index); addresses != tables.addresses.end())
      a.addresses = addresses->second;
    adapters.push_back(std::move(a));
  }
  for (const Route& r : tables.routes) {
    if (r.destinationLength != 0 || r.type != RTN_UNICAST) continue;
    for (const NextHop& hop : r.hops)
      if (const auto p = position.find(hop.index); p != position.end() && hop.gateway != 0)
        adapters[p->second].gateways.push_back(hop.gateway);
  }
  // The adapter of the default route the kernel uses first, then the others.
  const auto main = std::find_if(tables.routes.begin(), tables.routes.end(), [](const Route& r) {
    return r.destinationLength == 0 && r.type == RTN_UNICAST && !r.hops.empty();
  });
  if (main != tables.routes.end())
    if (const auto p = position.find(main->hops[0].index); p != position.end())
      std::rotate(adapters.begin(), adapters.begin() + static_cast<ptrdiff_t>(p->second),
                  adapters.begin() + static_cast<ptrdiff_t>(p->second) + 1);
  return adapters;
}

bool IsListed(const Link& link) { return link.type != ARPHRD_LOOPBACK && !(link.flags & IFF_LOOPBACK); }

uint32_t ValidSecondsAt(const Address& a, uint32_t now) {
  if (!a.haveLifetimes || a.validSeconds == 0xFFFFFFFFu) return a.validSeconds;
  // The kernel counts whole seconds since the address's time stamp.
  const uint32_t passed = (now - a.updatedCentiseconds) / 100 - (a.readCentiseconds - a.updatedCentiseconds) / 100;
  return a.validSeconds > passed ? a.validSeconds - passed : 0;
}

const std::vector<Adapter>* CurrentAdapterList() {
  State& net = Current();
  const MirrorView* view = net.mirror.Now();
  if (view == nullptr) return nullptr;
  AdapterListCache& kept = net.adapters;
  if (kept.generation != view->generation) {
    kept.adapters = AssembleAdapters(view->tables, net.roots);
    kept.generation = view->generation;
  }
  return &kept.adapters;
}

std::optional<std::vector<Link>> CurrentLinks() {
  const auto* adapters = CurrentAdapterList();
  if (adapters == nullptr) return std::nullopt;
  std::vector<Link> links;
  links.reserve(adapters->size());
  for (const Adapter& a : *adapters) links.push_back(a.link);
  return links;
}

namespace {

void TakeLifetimesOfNow(Adapter& a, uint32_t now) {
  for (Address& addr : a.addresses) {
    addr.validSeconds = ValidSecondsAt(addr, now);
    addr.readCentiseconds = now;
  }
}

}  // namespace

std::optional<std::vector<Adapter>> CurrentAdapters(bool withHolds) {
  const auto* list = CurrentAdapterList();
  if (list == nullptr) return std::nullopt;
  std::vector<Adapter> adapters = *list;
  const uint32_t now = SinceBootCentiseconds();
  for (Adapter& a : adapters) TakeLifetimesOfNow(a, now);
  if (!withHolds) return adapters;
  LeaseSearch search(Current(), Clock::Now());
  for (Adapter& a : adapters) a.dhcp = search.HoldOf(a);
  return adapters;
}

std::optional<Adapter> CurrentAdapter(uint32_t index) {
  const auto* list = CurrentAdapterList();
  if (list == nullptr) return std::nullopt;
  for (const Adapter& a : *list)
    if (a.link.index == index) {
      Adapter now = a;
      TakeLifetimesOfNow(now, SinceBootCentiseconds());
      return now;
    }
  return std::nullopt;
}

}  // namespace dev::net
