// Link, address and route messages built by hand, as a dump would bring them.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <libmnl/libmnl.h>
#include <linux/if_addr.h>
#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>

#include <vector>

#include "device/net/rtnl_messages.h"
#include "netlink_messages.h"

namespace dev::net {
namespace {

using Dump = Messages;

// Builds netlink dumps message by message with libmnl and checks the records the parsers make of
// them. In the tests that build whole dumps, a message is added, given its attributes, then closed
// before the next one begins, and the closed bytes go to the parser. Messages the parser must pass
// over stand among the good ones, so the record count shows what was dropped and the field checks
// show what was kept. The last tests give damaged or foreign bytes and expect no records.
ifinfomsg Ifi(int index, uint16_t type, unsigned flags = 0) {
  ifinfomsg i{};
  i.ifi_index = index;
  i.ifi_type = type;
  i.ifi_flags = flags;
  return i;
}

TEST(RtnlRecords, LinksWithNameAliasHardwareAndParent) {
  Dump d;
  nlmsghdr* m = d.Add(RTM_NEWLINK, Ifi(2, ARPHRD_ETHER));
  mnl_attr_put_strz(m, IFLA_IFNAME, "eth0");
  mnl_attr_put_strz(m, IFLA_IFALIAS, "Uplink");
  const unsigned char hw[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
  mnl_attr_put(m, IFLA_ADDRESS, sizeof hw, hw);
  mnl_attr_put_strz(m, IFLA_PARENT_DEV_NAME, "0000:00:03.0");
  mnl_attr_put_strz(m, IFLA_PARENT_DEV_BUS_NAME, "pci");
  mnl_attr_put_u8(m, IFLA_OPERSTATE, IF_OPER_UP);
  mnl_attr_put_u32(m, IFLA_MTU, 9000);
  d.Close();
  m = d.Add(RTM_NEWLINK, Ifi(3, ARPHRD_NONE));
  mnl_attr_put_strz(m, IFLA_IFNAME, "tun0");
  // The kind is not an attribute of the link itself: it sits inside the IFLA_LINKINFO nest. The
  // nest's length is written only by mnl_attr_nest_end, so the kind has to be put before that
  // call.
  nlattr* info = mnl_attr_nest_start(m, IFLA_LINKINFO);
  mnl_attr_put_strz(m, IFLA_INFO_KIND, "tun");
  mnl_attr_nest_end(m, info);
  mnl_attr_put_u8(m, IFLA_OPERSTATE, IF_OPER_DOWN);
  d.Close();
  m = d.Add(RTM_NEWLINK, Ifi(4, ARPHRD_ETHER));  // no name: not a usable link
  d.Close();
  m = d.Add(RTM_NEWLINK, Ifi(5, ARPHRD_INFINIBAND));
  mnl_attr_put_strz(m, IFLA_IFNAME, "ib0");
  // Twenty bytes, as InfiniBand has, where Ethernet has six: the record must keep the whole length
  // and not assume a six-byte address.
  const std::vector<unsigned char> longHw(20, 0xab);
  mnl_attr_put(m, IFLA_ADDRESS, longHw.size(), longHw.data());
  d.Close();

  const auto links = ParseLinks(d.Bytes());
  // Four messages give three records. The nameless link 4 is dropped, so links[2] is ib0 with
  // index 5, and positions in the result don't follow interface indexes.
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].name, "eth0");
  EXPECT_EQ(links[0].alias, "Uplink");
  EXPECT_EQ(links[0].hardwareLength, 6u);
  EXPECT_EQ(links[0].hardware[5], 0x5e);
  EXPECT_EQ(links[0].parentDevice, "0000:00:03.0");
  EXPECT_EQ(links[0].parentBus, "pci");
  EXPECT_TRUE(links[0].kind.empty()) << "a physical link has no kind";
  EXPECT_EQ(links[0].operState, IF_OPER_UP);
  EXPECT_EQ(links[0].mtu, 9000u);
  EXPECT_EQ(links[1].name, "tun0");
  EXPECT_EQ(links[1].kind, "tun");
  EXPECT_EQ(links[1].operState, IF_OPER_DOWN);
  // tun0 carries no IFLA_ADDRESS, and the missing attribute shows as length 0 instead of dropping
  // the link.
  EXPECT_EQ(links[1].hardwareLength, 0u);
  EXPECT_TRUE(links[1].parentDevice.empty());
  EXPECT_EQ(links[2].hardwareLength, 20u);
}

// One IPv4 address is kept out of three messages. The second is of the other family, and the third
// has a prefix of 33, past the 32 bits of an IPv4 address. The third has a good IFA_LOCAL, so its
// prefix alone is the reason to refuse it.
TEST(RtnlRecords, AddressesOwnLocalAddressAndLifetimes) {
  Dump d;
  ifaddrmsg a{};
  a.ifa_family = AF_INET;
  a.ifa_prefixlen = 24;
  a.ifa_index = 2;
  nlmsghdr* m = d.Add(RTM_NEWADDR, a);
  mnl_attr_put_u32(m, IFA_ADDRESS, inet_addr("198.18.0.1"));  // the peer on point-to-point links
  mnl_attr_put_u32(m, IFA_LOCAL, inet_addr("198.18.0.113"));
  ifa_cacheinfo ci{};
  ci.ifa_valid = 3600;
  ci.tstamp = 12345;
  mnl_attr_put(m, IFA_CACHEINFO, sizeof ci, &ci);
  // IFA_F_NOPREFIXROUTE is 0x200 and doesn't fit the 8-bit ifa_flags of the header, so the flags
  // have to be read from this 32-bit attribute.
  mnl_attr_put_u32(m, IFA_FLAGS, IFA_F_NOPREFIXROUTE);
  d.Close();
  a.ifa_family = AF_INET6;
  m = d.Add(RTM_NEWADDR, a);
  d.Close();
  a.ifa_family = AF_INET;
  a.ifa_prefixlen = 33;
  m = d.Add(RTM_NEWADDR, a);
  mnl_attr_put_u32(m, IFA_LOCAL, inet_addr("198.18.0.9"));
  d.Close();

  const auto addrs = ParseAddresses(d.Bytes());
  ASSERT_EQ(addrs.size(), 1u);
  EXPECT_EQ(addrs[0].address, inet_addr("198.18.0.113"));
  EXPECT_EQ(addrs[0].prefix, 24);
  EXPECT_TRUE(addrs[0].haveLifetimes);
  EXPECT_EQ(addrs[0].validSeconds, 3600u);
  EXPECT_EQ(addrs[0].updatedCentiseconds, 12345u);
  EXPECT_EQ(addrs[0].flags, static_cast<uint32_t>(IFA_F_NOPREFIXROUTE));
}

TEST(RtnlRecords, RoutesOfTheMainTableWithEveryHop) {
  Dump d;
  rtmsg r{};
  r.rtm_family = AF_INET;
  r.rtm_table = RT_TABLE_MAIN;
  r.rtm_type = RTN_UNICAST;
  nlmsghdr* m = d.Add(RTM_NEWROUTE, r);
  mnl_attr_put_u32(m, RTA_OIF, 2);
  mnl_attr_put_u32(m, RTA_GATEWAY, inet_addr("198.18.0.1"));
  mnl_attr_put_u32(m, RTA_PRIORITY, 100);
  mnl_attr_put_u32(m, RTA_PREFSRC, inet_addr("198.18.0.7"));
  d.Close();
  // A multipath default route through links 3 and 4.
  m = d.Add(RTM_NEWROUTE, r);
  // Each hop is an rtnexthop header followed by its own attributes, all inside the RTA_MULTIPATH
  // nest. The outer message has no RTA_OIF or RTA_GATEWAY here, so the parser can learn the hops
  // only from the nest.
  nlattr* mp = mnl_attr_nest_start(m, RTA_MULTIPATH);
  for (int hop = 0; hop < 2; ++hop) {
    auto* nh = static_cast<rtnexthop*>(mnl_nlmsg_get_payload_tail(m));
    // libmnl has no call for a next-hop header, so the message is lengthened by hand. This must
    // come before the gateway is put, because attributes are written at the message's tail and
    // would otherwise overwrite the header.
    m->nlmsg_len += RTNH_ALIGN(sizeof(rtnexthop));
    nh->rtnh_ifindex = 3 + hop;
    mnl_attr_put_u32(m, RTA_GATEWAY, inet_addr(hop == 0 ? "198.19.0.1" : "198.19.1.1"));
    // The length covers the header and the hop's attributes, so it can be taken only after the
    // gateway is in place: 8 bytes of header and 8 of attribute make 16. The parser needs it to
    // find the second hop.
    nh->rtnh_len = static_cast<unsigned short>(reinterpret_cast<char*>(mnl_nlmsg_get_payload_tail(m)) -
                                               reinterpret_cast<char*>(nh));
  }
  mnl_attr_nest_end(m, mp);
  d.Close();
  // The same route in another table; the table is the one thing that rules it out, since its
  // output link is given.
  r.rtm_table = RT_TABLE_LOCAL;
  m = d.Add(RTM_NEWROUTE, r);
  mnl_attr_put_u32(m, RTA_OIF, 2);
  d.Close();

  const auto routes = ParseRoutes(d.Bytes());
  ASSERT_EQ(routes.size(), 2u);
  EXPECT_EQ(routes[0].priority, 100u);
  EXPECT_EQ(routes[0].source, inet_addr("198.18.0.7"));
  // A route without a nest still comes out as a list of hops, with one entry made from RTA_OIF and
  // RTA_GATEWAY.
  EXPECT_EQ(routes[0].hops, (std::vector<NextHop>{{2, inet_addr("198.18.0.1")}}));
  EXPECT_EQ(routes[1].hops, (std::vector<NextHop>{{3, inet_addr("198.19.0.1")}, {4, inet_addr("198.19.1.1")}}));
}

// Gives the form that is copied into attributes; Bytes6 gives the same 16 network-order bytes in
// the type the parsed records are compared with.
in6_addr Six(const char* text) {
  in6_addr a{};
  inet_pton(AF_INET6, text, &a);
  return a;
}

Ipv6Bytes Bytes6(const char* text) {
  Ipv6Bytes b{};
  inet_pton(AF_INET6, text, b.data());
  return b;
}

// Two of five messages are IPv6 addresses to keep. The header a is reused throughout, so every
// change to it carries over to the messages added later.
TEST(RtnlRecords, Ipv6AddressesTheLinksOwn) {
  Dump d;
  ifaddrmsg a{};
  a.ifa_family = AF_INET6;
  a.ifa_prefixlen = 64;
  a.ifa_index = 2;
  a.ifa_scope = RT_SCOPE_LINK;
  nlmsghdr* m = d.Add(RTM_NEWADDR, a);
  const in6_addr own = Six("fe80::5"), peer = Six("fe80::9");
  mnl_attr_put(m, IFA_ADDRESS, sizeof own, &own);
  mnl_attr_put_u32(m, IFA_FLAGS, IFA_F_TENTATIVE | IFA_F_PERMANENT);
  d.Close();
  // A point-to-point address: its own is IFA_LOCAL.
  a.ifa_scope = RT_SCOPE_UNIVERSE;
  m = d.Add(RTM_NEWADDR, a);
  const in6_addr local = Six("2001:2::5");
  mnl_attr_put(m, IFA_ADDRESS, sizeof peer, &peer);
  mnl_attr_put(m, IFA_LOCAL, sizeof local, &local);
  d.Close();
  // Cut short, past 128 bits, IPv4's.
  m = d.Add(RTM_NEWADDR, a);
  // Only 8 of the 16 bytes are sent, while the prefix is still a valid 64, so the attribute's size
  // is what must be checked before copying.
  mnl_attr_put(m, IFA_ADDRESS, 8, &own);
  d.Close();
  a.ifa_prefixlen = 129;
  m = d.Add(RTM_NEWADDR, a);
  mnl_attr_put(m, IFA_ADDRESS, sizeof own, &own);
  d.Close();
  a.ifa_family = AF_INET;
  a.ifa_prefixlen = 24;
  m = d.Add(RTM_NEWADDR, a);
  mnl_attr_put_u32(m, IFA_LOCAL, inet_addr("198.18.0.5"));
  d.Close();

  const auto addresses = ParseAddresses6(d.Bytes());
  ASSERT_EQ(addresses.size(), 2u);
  EXPECT_EQ(addresses[0], (Address6{2, Bytes6("fe80::5"), 64, IFA_F_TENTATIVE | IFA_F_PERMANENT, RT_SCOPE_LINK}));
  EXPECT_EQ(addresses[1].address, Bytes6("2001:2::5"));
  // The same dump read for IPv4 gives just the last message, as the other four are AF_INET6.
  EXPECT_EQ(ParseAddresses(d.Bytes()).size(), 1u) << "each family its own";
}

TEST(RtnlRecords, Ipv6DefaultRoutesOfTheMainTableWithEveryHop) {
  Dump d;
  rtmsg r{};
  r.rtm_family = AF_INET6;
  r.rtm_table = RT_TABLE_MAIN;
  r.rtm_type = RTN_UNICAST;
  nlmsghdr* m = d.Add(RTM_NEWROUTE, r);
  const in6_addr gateway = Six("fe80::1");
  mnl_attr_put(m, RTA_GATEWAY, sizeof gateway, &gateway);
  mnl_attr_put_u32(m, RTA_OIF, 2);
  mnl_attr_put_u32(m, RTA_PRIORITY, 1024);
  d.Close();
  m = d.Add(RTM_NEWROUTE, r);
  mnl_attr_put_u32(m, RTA_PRIORITY, 5);
  nlattr* mp = mnl_attr_nest_start(m, RTA_MULTIPATH);
  for (int hop = 0; hop < 2; ++hop) {
    auto* nh = static_cast<rtnexthop*>(mnl_nlmsg_get_payload_tail(m));
    m->nlmsg_len += RTNH_ALIGN(sizeof(rtnexthop));
    nh->rtnh_ifindex = 3 + hop;
    const in6_addr g = Six(hop == 0 ? "fe80::3" : "fe80::4");
    mnl_attr_put(m, RTA_GATEWAY, sizeof g, &g);
    // Here the gateway is a 4-byte attribute header and 16 bytes of address, so each hop is 8 + 20
    // = 28 bytes long.
    nh->rtnh_len = static_cast<unsigned short>(reinterpret_cast<char*>(mnl_nlmsg_get_payload_tail(m)) -
                                               reinterpret_cast<char*>(nh));
  }
  mnl_attr_nest_end(m, mp);
  d.Close();
  // Not default ones: a prefix, another table, an unreachable route.
  r.rtm_dst_len = 64;
  m = d.Add(RTM_NEWROUTE, r);
  mnl_attr_put_u32(m, RTA_OIF, 2);
  d.Close();
  // The prefix goes back to 0 before the table changes, and the table goes back to main before the
  // type does, so each refused route has a single reason.
  r.rtm_dst_len = 0;
  r.rtm_table = RT_TABLE_LOCAL;
  m = d.Add(RTM_NEWROUTE, r);
  mnl_attr_put_u32(m, RTA_OIF, 2);
  d.Close();
  r.rtm_table = RT_TABLE_MAIN;
  r.rtm_type = RTN_UNREACHABLE;
  m = d.Add(RTM_NEWROUTE, r);
  d.Close();

  const auto routes = ParseDefaultRoutes6(d.Bytes());
  ASSERT_EQ(routes.size(), 2u);
  // Records keep the order of the dump: the route of priority 1024 comes before the one of
  // priority 5, so a caller can't take the first as the preferred one.
  EXPECT_EQ(routes[0], (DefaultRoute6{1024, {{2, Bytes6("fe80::1")}}}));
  EXPECT_EQ(routes[1], (DefaultRoute6{5, {{3, Bytes6("fe80::3")}, {4, Bytes6("fe80::4")}}}));
  EXPECT_TRUE(ParseRoutes(d.Bytes()).empty()) << "no IPv4 route among them";
}

TEST(RtnlRecords, CutOrForeignBytesGiveNothing) {
  Dump d;
  nlmsghdr* m = d.Add(RTM_NEWLINK, Ifi(2, ARPHRD_ETHER));
  mnl_attr_put_strz(m, IFLA_IFNAME, "eth0");
  d.Close();
  const auto whole = d.Bytes();
  // Every shorter length is tried, from no bytes at all to one byte missing, so the cut falls in
  // the header, the link fields and the name in turn.
  for (size_t cut = 0; cut < whole.size(); ++cut)
    EXPECT_TRUE(ParseLinks(whole.first(cut)).empty()) << cut;
  // The bytes are whole here but hold a link message, which the other parsers must pass over by
  // its type.
  EXPECT_TRUE(ParseAddresses(whole).empty());
  EXPECT_TRUE(ParseRoutes(whole).empty());
}

TEST(RtnlRecords, ALengthOfAllOnesEndsTheWalk) {
  // Found by fuzzing: libmnl alone would step by 0 bytes forever.
  alignas(8) unsigned char bytes[16] = {0xff, 0xff, 0xff, 0xff, 0x2c, 0, 0, 0, 0, 0x60, 0x20, 0xae, 0, 1, 0x58, 0xbc};
  // libmnl rounds a length up to a multiple of 4 to find the next message. In 32 bits 0xffffffff +
  // 3 wraps to 2, which rounds down to 0, and as a signed number the length is -1, which passes
  // for one that fits.
  EXPECT_TRUE(ParseLinks(bytes).empty());
  EXPECT_TRUE(ParseAddresses(bytes).empty());
  EXPECT_TRUE(ParseRoutes(bytes).empty());
}

TEST(RtnlRecords, AttributesNeverReachIntoTheLastMessagesPadding) {
  // Found by fuzzing: a last message of unaligned length whose attribute
  // walk would read the padding past the buffer's end.
  Dump d;
  rtmsg r{};
  r.rtm_family = AF_INET;
  r.rtm_table = RT_TABLE_MAIN;
  nlmsghdr* m = d.Add(RTM_NEWROUTE, r);
  mnl_attr_put_u32(m, RTA_OIF, 2);
  d.Close();
  auto bytes = d.Bytes();
  std::vector<unsigned char> cut(bytes.begin(), bytes.end() - 2);
  // The header's length shrinks with the buffer, from 36 to 34, so the two agree. The attribute
  // starts at byte 28 and claims 8 bytes, but only 6 are left. Rounding 34 back up to 36 would
  // make it seem to fit.
  reinterpret_cast<nlmsghdr*>(cut.data())->nlmsg_len -= 2;
  EXPECT_TRUE(ParseRoutes(cut).empty());
}

}  // namespace
}  // namespace dev::net
