/*
 * Decodes rtnetlink messages into plain link, address and route values that no longer refer to the
 * message buffer. The Parse functions walk a buffer, keep messages of one type and pass each to
 * the matching Of function, which can also be called on a single message. An Of function checks
 * the fixed header, collects attributes into a Table by type and copies out the ones it needs.
 * Attributes are checked for presence and size before a fixed-size read, and an unusable message
 * yields nothing without stopping the walk.
 */
#include "device/net/rtnl_messages.h"

#include <libmnl/libmnl.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "device/net/netlink_walk.h"

namespace dev::net {
namespace {

// Attribute table of one message: the first valid attribute of each known
// type, or null.
template <size_t N>
struct Table {
  // One slot more than N, so that the highest type, N itself, is a valid index. The pointers refer
  // into the message, so the table must not outlive its buffer.
  std::array<const nlattr*, N + 1> at{};
};

template <size_t N>
int Collect(const nlattr* attr, void* data) {
  auto* table = static_cast<Table<N>*>(data);
  const int type = mnl_attr_get_type(attr);
  // The type check must come first, as it guards the index; types above N come from kernels newer
  // than the headers and are skipped. A repeated attribute does not replace the first.
  if (mnl_attr_type_valid(attr, N) > 0 && table->at[type] == nullptr) table->at[type] = attr;
  return MNL_CB_OK;
}

// The fixed header of a message that carries a whole one, or null.
template <typename HeaderT>
const HeaderT* HeaderOf(const nlmsghdr* nlh) {
  // Checked before the cast, so that no field is read past a short message.
  if (mnl_nlmsg_get_payload_len(nlh) < sizeof(HeaderT)) return nullptr;
  return static_cast<const HeaderT*>(mnl_nlmsg_get_payload(nlh));
}

template <size_t N, typename HeaderT>
Table<N> Attributes(const nlmsghdr* nlh) {
  Table<N> table;
  // Parsing starts after the fixed header, so HeaderT has to be the header this message type
  // really carries.
  mnl_attr_parse(nlh, sizeof(HeaderT), Collect<N>, &table);
  return table;
}

bool HasPayload(const nlattr* attr, size_t size) {
  // A longer payload is accepted, and readers take only its leading bytes.
  return attr != nullptr && mnl_attr_get_payload_len(attr) >= size;
}

// Callers check HasPayload(attr, 4) first. The copy avoids relying on the payload's alignment or
// type.
uint32_t U32(const nlattr* attr) {
  uint32_t v;
  std::memcpy(&v, mnl_attr_get_payload(attr), sizeof v);
  return v;
}

// Needs a payload of at least 16 bytes, which callers check with HasPayload.
Ipv6Bytes Bytes16(const nlattr* attr) {
  Ipv6Bytes v;
  std::memcpy(v.data(), mnl_attr_get_payload(attr), v.size());
  return v;
}


// A text attribute, up to its first zero byte or its end.
std::string Text(const nlattr* attr) {
  const auto* p = static_cast<const char*>(mnl_attr_get_payload(attr));
  const size_t len = mnl_attr_get_payload_len(attr);
  // The length bound matters because the payload need not end in a zero byte.
  return std::string(p, strnlen(p, len));
}

// The text of a nested attribute's attribute of that type; empty when it
// has none.
std::string NestedText(const nlattr* nest, uint16_t type) {
  // The callback is a plain function pointer and cannot capture, so the type sought and the result
  // travel together through the data pointer.
  struct Wanted {
    uint16_t type;
    std::string text;
  } wanted{type, {}};
  mnl_attr_parse_nested(
      nest,
      [](const nlattr* attr, void* data) {
        auto* w = static_cast<Wanted*>(data);
        if (mnl_attr_get_type(attr) != w->type) return MNL_CB_OK;
        w->text = Text(attr);
        // Stopping here makes the first match win, as in Collect.
        return MNL_CB_STOP;
      },
      &wanted);
  return wanted.text;
}

// The hops of a multipath route, each with its gateway (4 or 16 bytes).
template <typename Hop>
void AddHops(const nlattr* multipath, std::vector<Hop>& hops) {
  const auto* data = static_cast<const unsigned char*>(mnl_attr_get_payload(multipath));
  size_t left = mnl_attr_get_payload_len(multipath);
  while (left >= sizeof(rtnexthop)) {
    rtnexthop hop;
    std::memcpy(&hop, data, sizeof hop);
    // A length below the header size would keep the walk from advancing properly, and one past the
    // remaining bytes would read outside the attribute. Either ends the walk, and the hops already
    // added stay.
    if (hop.rtnh_len < sizeof(rtnexthop) || hop.rtnh_len > left) return;
    Hop next{static_cast<uint32_t>(hop.rtnh_ifindex), {}};
    // The hop's own attributes follow its header.
    size_t at = RTNH_ALIGN(sizeof(rtnexthop));
    // Offsets count from the start of the hop. With an 8-byte header and an 8-byte IPv4 gateway
    // attribute, rtnh_len is 16: the attribute is read at 8 and the loop ends at 16.
    while (at + sizeof(nlattr) <= hop.rtnh_len) {
      nlattr a;
      std::memcpy(&a, data + at, sizeof a);
      // A broken attribute ends only this hop's attributes; the hop is still added with what was
      // read so far.
      if (a.nla_len < sizeof(nlattr) || at + a.nla_len > hop.rtnh_len) break;
      // The mask removes the flag bits kept in the type field. The size needed follows the Hop
      // type: 4 bytes for NextHop, 16 for NextHop6; a shorter gateway leaves the field zero.
      if ((a.nla_type & NLA_TYPE_MASK) == RTA_GATEWAY && a.nla_len - sizeof(nlattr) >= sizeof next.gateway)
        std::memcpy(&next.gateway, data + at + sizeof(nlattr), sizeof next.gateway);
      at += NLA_ALIGN(a.nla_len);
    }
    hops.push_back(next);
    const size_t step = RTNH_ALIGN(hop.rtnh_len);
    // The last hop may lack its padding, so the rounded step can exceed what is left; the unsigned
    // subtraction below would then wrap. With 18 bytes left and rtnh_len 18, the step is 20.
    if (step >= left) return;
    data += step;
    left -= step;
  }
}

// A route message of the family in the main table, its header and
// attributes; nothing for another.
template <typename Fn>
auto MainRoute(const nlmsghdr* nlh, unsigned char family, unsigned maxPrefix, Fn fn)
    -> decltype(fn(*HeaderOf<rtmsg>(nlh), Attributes<RTA_MAX, rtmsg>(nlh))) {
  const auto* rtm = HeaderOf<rtmsg>(nlh);
  if (rtm == nullptr || rtm->rtm_family != family || rtm->rtm_dst_len > maxPrefix) return std::nullopt;
  const auto t = Attributes<RTA_MAX, rtmsg>(nlh);
  // The header's table field has only 8 bits, so larger table numbers are carried in RTA_TABLE,
  // which takes precedence when present.
  const uint32_t table = HasPayload(t.at[RTA_TABLE], 4) ? U32(t.at[RTA_TABLE]) : rtm->rtm_table;
  if (table != RT_TABLE_MAIN) return std::nullopt;
  // fn must return an optional, since the early exits return std::nullopt as the same type.
  return fn(*rtm, t);
}

template <typename T>
std::vector<T> ParseAll(std::span<const unsigned char> messages, uint16_t type,
                        std::optional<T> (*of)(const nlmsghdr*)) {
  std::vector<T> records;
  EachMessage(messages, [&](const nlmsghdr* nlh) {
    // The Of functions do not look at the message type, so deletions and other messages have to be
    // dropped here.
    if (nlh->nlmsg_type != type) return;
    if (auto r = of(nlh)) records.push_back(std::move(*r));
  });
  return records;
}

}  // namespace

bool IsSecondary(const Address& address) { return address.flags & IFA_F_SECONDARY; }

std::optional<Link> LinkOf(const nlmsghdr* nlh) {
  const auto* ifi = HeaderOf<ifinfomsg>(nlh);
  // Bridges announce their ports' state in AF_BRIDGE link messages, and a
  // port that leaves its bridge in an AF_BRIDGE RTM_DELLINK: not links.
  if (ifi == nullptr || ifi->ifi_family != AF_UNSPEC || ifi->ifi_index <= 0) return std::nullopt;
  const auto t = Attributes<IFLA_MAX, ifinfomsg>(nlh);
  // A link without a name, or with an empty one, is rejected, so a returned Link has both a name
  // and a positive index.
  if (t.at[IFLA_IFNAME] == nullptr) return std::nullopt;
  Link link;
  link.index = static_cast<uint32_t>(ifi->ifi_index);
  link.type = ifi->ifi_type;
  link.flags = ifi->ifi_flags;
  link.name = Text(t.at[IFLA_IFNAME]);
  if (link.name.empty()) return std::nullopt;
  if (t.at[IFLA_IFALIAS]) link.alias = Text(t.at[IFLA_IFALIAS]);
  if (const nlattr* hw = t.at[IFLA_ADDRESS]) {
    // Hardware addresses longer than the 32-byte array are cut, and hardwareLength gives the bytes
    // really stored.
    link.hardwareLength = std::min<size_t>(mnl_attr_get_payload_len(hw), link.hardware.size());
    std::memcpy(link.hardware.data(), mnl_attr_get_payload(hw), link.hardwareLength);
  }
  if (t.at[IFLA_PARENT_DEV_NAME]) link.parentDevice = Text(t.at[IFLA_PARENT_DEV_NAME]);
  if (t.at[IFLA_PARENT_DEV_BUS_NAME]) link.parentBus = Text(t.at[IFLA_PARENT_DEV_BUS_NAME]);
  if (t.at[IFLA_LINKINFO]) link.kind = NestedText(t.at[IFLA_LINKINFO], IFLA_INFO_KIND);
  // Optional numbers that are absent or too short keep the defaults of Link.
  if (HasPayload(t.at[IFLA_OPERSTATE], 1)) link.operState = mnl_attr_get_u8(t.at[IFLA_OPERSTATE]);
  if (HasPayload(t.at[IFLA_MTU], 4)) link.mtu = U32(t.at[IFLA_MTU]);
  return link;
}

std::optional<Address> AddressOf(const nlmsghdr* nlh) {
  const auto* ifa = HeaderOf<ifaddrmsg>(nlh);
  // Prefixes above 32 are refused here, so later mask arithmetic can shift by 32 - prefix without
  // going negative.
  if (ifa == nullptr || ifa->ifa_family != AF_INET || ifa->ifa_prefixlen > 32) return std::nullopt;
  const auto t = Attributes<IFA_MAX, ifaddrmsg>(nlh);
  // IFA_LOCAL is the interface's own address; IFA_ADDRESS is the peer's
  // on point-to-point links.
  const nlattr* own = HasPayload(t.at[IFA_LOCAL], 4) ? t.at[IFA_LOCAL] : t.at[IFA_ADDRESS];
  // The fallback to IFA_ADDRESS has not been checked yet and may be null or short.
  if (!HasPayload(own, 4)) return std::nullopt;
  Address a;
  a.index = ifa->ifa_index;
  a.address = U32(own);
  a.peer = HasPayload(t.at[IFA_ADDRESS], 4) ? U32(t.at[IFA_ADDRESS]) : a.address;
  a.prefix = ifa->ifa_prefixlen;
  a.scope = ifa->ifa_scope;
  // The header holds only the low 8 flag bits, so the 32-bit attribute is preferred.
  a.flags = HasPayload(t.at[IFA_FLAGS], 4) ? U32(t.at[IFA_FLAGS]) : ifa->ifa_flags;
  // Without this attribute haveLifetimes stays false, which sets unknown lifetimes apart from a
  // real 0 seconds. The message carries no reading time, so readCentiseconds stays 0.
  if (HasPayload(t.at[IFA_CACHEINFO], sizeof(ifa_cacheinfo))) {
    ifa_cacheinfo ci;
    std::memcpy(&ci, mnl_attr_get_payload(t.at[IFA_CACHEINFO]), sizeof ci);
    a.haveLifetimes = true;
    a.validSeconds = ci.ifa_valid;
    a.createdCentiseconds = ci.cstamp;
    a.updatedCentiseconds = ci.tstamp;
  }
  return a;
}

std::optional<Route> RouteOf(const nlmsghdr* nlh) {
  return MainRoute(nlh, AF_INET, 32, [](const rtmsg& rtm, const auto& t) -> std::optional<Route> {
    Route r;
    r.destinationLength = rtm.rtm_dst_len;
    r.tos = rtm.rtm_tos;
    r.type = rtm.rtm_type;
    // A default route usually carries no RTA_DST; its destination then stays 0 with length 0.
    if (HasPayload(t.at[RTA_DST], 4)) r.destination = U32(t.at[RTA_DST]);
    if (HasPayload(t.at[RTA_PRIORITY], 4)) r.priority = U32(t.at[RTA_PRIORITY]);
    if (HasPayload(t.at[RTA_PREFSRC], 4)) r.source = U32(t.at[RTA_PREFSRC]);
    // A multipath route takes its hops from this attribute alone, so the single-hop attributes
    // below are not read.
    if (t.at[RTA_MULTIPATH] != nullptr) {
      AddHops(t.at[RTA_MULTIPATH], r.hops);
      return r;
    }
    NextHop hop;
    if (HasPayload(t.at[RTA_OIF], 4)) hop.index = U32(t.at[RTA_OIF]);
    if (HasPayload(t.at[RTA_GATEWAY], 4)) hop.gateway = U32(t.at[RTA_GATEWAY]);
    // The hop is added even when neither attribute was present, with index and gateway 0.
    r.hops.push_back(hop);
    return r;
  });
}

std::optional<DefaultRoute6> DefaultRoute6Of(const nlmsghdr* nlh) {
  // A maximum prefix of 0 lets only ::/0 through MainRoute.
  return MainRoute(nlh, AF_INET6, 0, [](const rtmsg& rtm, const auto& t) -> std::optional<DefaultRoute6> {
    // Default routes of other types, such as unreachable ones, do not forward traffic and are
    // dropped.
    if (rtm.rtm_type != RTN_UNICAST) return std::nullopt;
    DefaultRoute6 r;
    if (HasPayload(t.at[RTA_PRIORITY], 4)) r.priority = U32(t.at[RTA_PRIORITY]);
    if (t.at[RTA_MULTIPATH] != nullptr) {
      AddHops(t.at[RTA_MULTIPATH], r.hops);
      return r;
    }
    NextHop6 hop;
    if (HasPayload(t.at[RTA_OIF], 4)) hop.index = U32(t.at[RTA_OIF]);
    if (HasPayload(t.at[RTA_GATEWAY], 16)) hop.gateway = Bytes16(t.at[RTA_GATEWAY]);
    r.hops.push_back(hop);
    return r;
  });
}

std::optional<Address6> Address6Of(const nlmsghdr* nlh) {
  const auto* ifa = HeaderOf<ifaddrmsg>(nlh);
  // The family check is what separates these from IPv4 addresses, which arrive under the same
  // message type.
  if (ifa == nullptr || ifa->ifa_family != AF_INET6 || ifa->ifa_prefixlen > 128) return std::nullopt;
  const auto t = Attributes<IFA_MAX, ifaddrmsg>(nlh);
  // IFA_LOCAL, where given, is the link's own (a point-to-point address's
  // IFA_ADDRESS is the peer's).
  const nlattr* own = HasPayload(t.at[IFA_LOCAL], 16) ? t.at[IFA_LOCAL] : t.at[IFA_ADDRESS];
  if (!HasPayload(own, 16)) return std::nullopt;
  Address6 a;
  a.index = ifa->ifa_index;
  a.address = Bytes16(own);
  a.prefix = ifa->ifa_prefixlen;
  a.scope = ifa->ifa_scope;
  a.flags = HasPayload(t.at[IFA_FLAGS], 4) ? U32(t.at[IFA_FLAGS]) : ifa->ifa_flags;
  return a;
}

std::vector<Link> ParseLinks(std::span<const unsigned char> messages) {
  // Only RTM_NEWLINK is kept; LinkOf itself would also accept the same payload in an RTM_DELLINK.
  return ParseAll(messages, RTM_NEWLINK, LinkOf);
}

std::vector<Address> ParseAddresses(std::span<const unsigned char> messages) {
  return ParseAll(messages, RTM_NEWADDR, AddressOf);
}

std::vector<Route> ParseRoutes(std::span<const unsigned char> messages) {
  return ParseAll(messages, RTM_NEWROUTE, RouteOf);
}

std::vector<Address6> ParseAddresses6(std::span<const unsigned char> messages) {
  return ParseAll(messages, RTM_NEWADDR, Address6Of);
}

std::vector<DefaultRoute6> ParseDefaultRoutes6(std::span<const unsigned char> messages) {
  // Shares RTM_NEWROUTE with ParseRoutes; the family given to MainRoute decides which of the two
  // keeps a message.
  return ParseAll(messages, RTM_NEWROUTE, DefaultRoute6Of);
}

}  // namespace dev::net
