/*
 * Turns the mirrored kernel tables into adapters, and those into the platform's records, through
 * two caches in the shared State. A new table generation rebuilds the adapter list; the records
 * are laid from a copy of that list with lifetimes and DHCP holds brought up to the moment. The
 * cached list itself keeps lifetimes as the kernel gave them and carries no holds. Whoever
 * compares against the list's generation has to call CurrentAdapterList() first, since that call
 * is what brings it up to date.
 */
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
#include "device/net/platform_records.h"
#include "platform/iphelper.h"

namespace dev::net {

// The wireless flag matters only for the Ethernet link types, which many wireless drivers report
// too; the 802.11 types are wireless whatever it says.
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
  // From kernel index to place in adapters. The places hold only while the vector keeps its order,
  // so the rotation must stay the last step.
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
    if (const auto addresses = tables.addresses6.find(index); addresses != tables.addresses6.end())
      a.ipv6Addresses = addresses->second;
    adapters.push_back(std::move(a));
  }
  // A hop without a gateway address is on-link and adds nothing to the list.
  for (const DefaultRoute6& r : tables.defaultRoutes6)
    for (const NextHop6& hop : r.hops)
      if (const auto p = position.find(hop.index); p != position.end() && hop.gateway != Ipv6Bytes{})
        adapters[p->second].ipv6Gateways.push_back({hop.gateway, r.priority});
  // Every next hop of a default route, and of them the one the kernel
  // takes: its adapter comes first, then the others.
  std::vector<Gateway> every;
  // Runs parallel to every: through[i] is the place of the adapter that every[i] leaves by, so
  // both must be pushed together.
  std::vector<size_t> through;
  for (const Route& r : tables.routes) {
    // A zero-length destination is the default route; other route types, such as blackhole or
    // unreachable, lead through no adapter.
    if (r.destinationLength != 0 || r.type != RTN_UNICAST) continue;
    for (const NextHop& hop : r.hops) {
      const auto p = position.find(hop.index);
      if (p == position.end()) continue;
      const Gateway g{hop.gateway, r.priority, r.tos};
      // An on-link default route (gateway 0) lists no gateway, yet still competes below for which
      // adapter comes first.
      if (hop.gateway != 0) adapters[p->second].gateways.push_back(g);
      every.push_back(g);
      through.push_back(p->second);
    }
  }
  if (const Gateway* main = PreferredGateway(every)) {
    // The preferred gateway points into every, so its offset there is also its index in through.
    const size_t first = through[static_cast<size_t>(main - every.data())];
    // Moves one adapter to the front and keeps the order of the rest: with first = 2, A B C D
    // becomes C A B D.
    std::rotate(adapters.begin(), adapters.begin() + static_cast<ptrdiff_t>(first),
                adapters.begin() + static_cast<ptrdiff_t>(first) + 1);
  }
  return adapters;
}

bool IsListed(const Link& link) { return link.type != ARPHRD_LOOPBACK && !(link.flags & IFF_LOOPBACK); }

// Both spans are rounded down from the time stamp before subtracting, as the kernel's own count
// is. Stamped at 1000, read at 1250 with 60 s left, asked at 1520: 5 - 2 = 3 s passed, so 57
// remain, where (1520 - 1250) / 100 would give 58. Unsigned differences survive the counter's
// wrap. 0xFFFFFFFF means forever and is never counted down.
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
  // The generation starts out empty, which equals no number, so the first call always assembles.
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
    // The read time moves along with the seconds left; otherwise a later call would subtract the
    // same span again.
    addr.readCentiseconds = now;
  }
}

// Works on a copy, so the cached list keeps its original readings. Lifetimes are refreshed before
// the search, which is thus handed each adapter as it stands now.
std::vector<Adapter> OfNow(const std::vector<Adapter>& list, bool withHolds) {
  std::vector<Adapter> adapters = list;
  const uint32_t now = SinceBootCentiseconds();
  for (Adapter& a : adapters) TakeLifetimesOfNow(a, now);
  if (!withHolds) return adapters;
  LeaseSearch search(Current(), Clock::Now());
  for (Adapter& a : adapters) a.dhcp = search.HoldOf(a);
  return adapters;
}

}  // namespace

std::optional<std::vector<Adapter>> CurrentAdapters(bool withHolds) {
  const auto* list = CurrentAdapterList();
  if (list == nullptr) return std::nullopt;
  return OfNow(*list, withHolds);
}

namespace {

// The records of the one adapter a state that looks once answers for, laid
// from its one look; null when it answers for every adapter.
RecordsImage* AnswerOfOne(State& net) {
  // Null also when no laid adapter has the name asked for; callers then fall back to the image of
  // every adapter.
  RecordsCache& kept = net.records;
  if (net.looks != Looks::kOnce || kept.answersFor.empty() || !kept.image) return nullptr;
  if (kept.answer) return &*kept.answer;
  const auto at = kept.laidByName.find(kept.answersFor);
  return at == kept.laidByName.end() ? nullptr : &kept.answer.emplace(std::vector<Adapter>{kept.laid[at->second]});
}

}  // namespace

RecordsImage* CurrentRecords() {
  State& net = Current();
  RecordsCache& kept = net.records;
  // Once its image is laid, a state that looks once skips the kernel and the clients altogether.
  if (net.looks == Looks::kEveryQuery || !kept.image) {
    const auto* list = CurrentAdapterList();
    if (list == nullptr) return nullptr;
    // Every client is asked, so that each takes in what has changed.
    const bool holdsChanged = net.looks == Looks::kEveryQuery && HoldsMayHaveChanged(net);
    if (!kept.image || kept.generation != net.adapters.generation || holdsChanged) {
      std::vector<Adapter> adapters = OfNow(*list, true);
      // The image has to be laid before the adapters are moved into laid below.
      kept.image.emplace(adapters);
      kept.generation = net.adapters.generation;
      if (net.looks == Looks::kOnce) {
        kept.laid = std::move(adapters);
        for (size_t i = 0; i < kept.laid.size(); ++i) kept.laidByName.emplace(kept.laid[i].link.name, i);
      }
    }
  }
  if (RecordsImage* one = AnswerOfOne(net)) return one;
  return &*kept.image;
}

std::optional<size_t> CurrentRecordsSize() {
  State& net = Current();
  const auto* list = CurrentAdapterList();
  if (list == nullptr) return std::nullopt;
  const RecordsCache& kept = net.records;
  if (const RecordsImage* one = AnswerOfOne(net)) return one->Size();
  // An image of an older generation may differ in size, so the size is then worked out from the
  // list.
  if (kept.image && kept.generation == net.adapters.generation) return kept.image->Size();
  return AdapterRecordsSize(*list);
}

void AnswerRecordsFor(std::string_view adapter) {
  RecordsCache& kept = Current().records;
  if (kept.answersFor == adapter) return;
  kept.answersFor = adapter;
  // Only dropped here; the next query lays the new adapter's records.
  kept.answer.reset();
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
