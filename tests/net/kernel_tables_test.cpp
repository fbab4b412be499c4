// The mirror of the kernel's tables on replayed notifications: what each
// one changes, where records go, and which changes leave a table to be
// dumped again.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/rtnetlink.h>

#include <functional>
#include <string>
#include <vector>

#include "device/net/current_adapters.h"
#include "device/net/kernel_tables.h"
#include "netlink_messages.h"

namespace dev::net {
namespace {

// inet_addr gives network byte order, as netlink attributes carry addresses, so the result goes
// into messages and is compared with the tables' fields without conversion.
uint32_t A(const char* text) { return inet_addr(text); }

// Each message helper builds one notification and hands it to the mirror through Notify; the text
// helpers read the mirror's tables back. The members are public because the case tables' lambdas
// reach them through a MirrorTest reference, which protected access would not allow.
class MirrorTest : public ::testing::Test {
 public:
  // The state after a first dump: two links up, no addresses, no routes. Tests that loop over
  // cases call this again to start each one afresh. The IPv6 tables are not set here, so the IPv6
  // tests set them themselves.
  void SetUp() override {
    mirror.SetLinks({LinkNamed(2, "eth0", IFF_UP), LinkNamed(3, "eth1", IFF_UP)});
    mirror.SetAddresses({}, 0);
    mirror.SetRoutes({});
  }

  // The type is the one LinkMessage sends, so a message with the same name and flags describes the
  // link just as SetUp laid it.
  static Link LinkNamed(uint32_t index, const char* name, unsigned flags) {
    Link l;
    l.index = index;
    l.name = name;
    l.type = ARPHRD_ETHER;
    l.flags = flags;
    return l;
  }

  // Each notification is applied as it would come, one to a read.
  void Notify() {
    // A failure here leaves Notify but not the test, and skips the Clear, so the next notification
    // would go out with this one's bytes before it.
    ASSERT_TRUE(mirror.Apply(m.Bytes(), now));
    m.Clear();
  }

  // AF_UNSPEC is a message about the link itself; AF_BRIDGE is the bridge's view of one of its
  // ports, which the mirror must not take for the link.
  void LinkMessage(uint16_t type, uint32_t index, const char* name, unsigned flags, uint8_t family = AF_UNSPEC) {
    ifinfomsg ifi{};
    ifi.ifi_family = family;
    ifi.ifi_index = static_cast<int>(index);
    ifi.ifi_type = ARPHRD_ETHER;
    ifi.ifi_flags = flags;
    // The order matters in all these helpers: the header first, then the attributes, each appended
    // at the message's current length, and Close only after the last.
    nlmsghdr* nlh = m.Add(type, ifi);
    mnl_attr_put_strz(nlh, IFLA_IFNAME, name);
    m.Close();
    Notify();
  }

  // The defaults make a plain primary address of universe scope that never expires: 0xFFFFFFFF
  // valid seconds is the kernel's infinity.
  void AddressMessage(uint16_t type, uint32_t index, const char* address, uint8_t prefix, uint32_t flags = 0,
                      uint8_t scope = RT_SCOPE_UNIVERSE, uint32_t valid = 0xFFFFFFFFu, const char* peer = nullptr) {
    ifaddrmsg ifa{};
    ifa.ifa_family = AF_INET;
    ifa.ifa_prefixlen = prefix;
    ifa.ifa_index = index;
    ifa.ifa_scope = scope;
    nlmsghdr* nlh = m.Add(type, ifa);
    mnl_attr_put_u32(nlh, IFA_LOCAL, A(address));
    // IFA_LOCAL is the link's own address and IFA_ADDRESS the other end's; without a peer the
    // kernel sends the same address in both.
    mnl_attr_put_u32(nlh, IFA_ADDRESS, A(peer ? peer : address));
    // The flags go only in the 32-bit attribute. The header's 8-bit field stays 0, so a reader of
    // the header alone would miss IFA_F_SECONDARY.
    mnl_attr_put_u32(nlh, IFA_FLAGS, flags);
    ifa_cacheinfo ci{};
    ci.ifa_valid = valid;
    // In hundredths of a second and the same in every message, well before now, so a lifetime
    // counted from this stamp differs from one counted from the moment of reading.
    ci.tstamp = 1000;
    mnl_attr_put(nlh, IFA_CACHEINFO, sizeof ci, &ci);
    m.Close();
    Notify();
  }

  // As it stands, a default route of metric 0 through link 2 in the main table; a test names only
  // the fields that differ, in the order declared here, as designated initializers require.
  struct RouteSpec {
    const char* destination = "0.0.0.0";
    uint8_t length = 0;
    uint32_t priority = 0;
    uint32_t link = 2;
    const char* gateway = nullptr;
    const char* source = nullptr;
    uint32_t table = RT_TABLE_MAIN;
  };

  // The flags are those of the netlink header: NLM_F_REPLACE and NLM_F_APPEND tell how a new route
  // stands to one already held.
  void RouteMessage(uint16_t type, const RouteSpec& spec, uint16_t flags = 0) {
    rtmsg rtm{};
    rtm.rtm_family = AF_INET;
    rtm.rtm_dst_len = spec.length;
    // The header's table field is left unspecified, so the table can be learned only from
    // RTA_TABLE; that is what tells the local table's route from the main table's.
    rtm.rtm_table = RT_TABLE_UNSPEC;
    rtm.rtm_type = RTN_UNICAST;
    nlmsghdr* nlh = m.Add(type, rtm, flags);
    mnl_attr_put_u32(nlh, RTA_TABLE, spec.table);
    // As in the kernel's own messages, a default route carries no RTA_DST and metric 0 no
    // RTA_PRIORITY; the reader has to take their absence as zero.
    if (spec.length > 0) mnl_attr_put_u32(nlh, RTA_DST, A(spec.destination));
    if (spec.priority > 0) mnl_attr_put_u32(nlh, RTA_PRIORITY, spec.priority);
    mnl_attr_put_u32(nlh, RTA_OIF, spec.link);
    if (spec.gateway) mnl_attr_put_u32(nlh, RTA_GATEWAY, A(spec.gateway));
    if (spec.source) mnl_attr_put_u32(nlh, RTA_PREFSRC, A(spec.source));
    m.Close();
    Notify();
  }

  // Only IFA_ADDRESS is sent, without IFA_LOCAL, as the kernel does for an IPv6 address that has
  // no peer.
  void Address6Message(uint16_t type, uint32_t index, const char* address, uint8_t scope, uint32_t flags = 0) {
    ifaddrmsg ifa{};
    ifa.ifa_family = AF_INET6;
    ifa.ifa_prefixlen = 64;
    ifa.ifa_index = index;
    ifa.ifa_scope = scope;
    nlmsghdr* nlh = m.Add(type, ifa);
    in6_addr a{};
    inet_pton(AF_INET6, address, &a);
    mnl_attr_put(nlh, IFA_ADDRESS, sizeof a, &a);
    mnl_attr_put_u32(nlh, IFA_FLAGS, flags);
    m.Close();
    Notify();
  }

  // The gateway and link are fixed and no destination is sent, even for length 64: the cases turn
  // on the prefix length and the protocol alone.
  void Route6Message(uint16_t type, uint8_t length, uint8_t protocol = RTPROT_BOOT) {
    rtmsg rtm{};
    rtm.rtm_family = AF_INET6;
    rtm.rtm_dst_len = length;
    rtm.rtm_table = RT_TABLE_MAIN;
    rtm.rtm_type = RTN_UNICAST;
    rtm.rtm_protocol = protocol;
    nlmsghdr* nlh = m.Add(type, rtm);
    in6_addr gateway{};
    inet_pton(AF_INET6, "fe80::1", &gateway);
    mnl_attr_put(nlh, RTA_GATEWAY, sizeof gateway, &gateway);
    mnl_attr_put_u32(nlh, RTA_OIF, 2);
    m.Close();
    Notify();
  }

  // A link with no entry in the table and one with an empty list both read as no addresses.
  std::vector<std::string> Addresses6Of(uint32_t index) const {
    std::vector<std::string> out;
    const auto list = mirror.Tables().addresses6.find(index);
    if (list == mirror.Tables().addresses6.end()) return out;
    for (const Address6& a : list->second) {
      char text[INET6_ADDRSTRLEN];
      out.push_back(inet_ntop(AF_INET6, a.address.data(), text, sizeof text));
    }
    return out;
  }

  std::vector<std::string> AddressesOf(uint32_t index) const {
    std::vector<std::string> out;
    const auto list = mirror.Tables().addresses.find(index);
    if (list == mirror.Tables().addresses.end()) return out;
    for (const Address& a : list->second) {
      in_addr in{a.address};
      // inet_ntoa reuses one static buffer, so its text is copied into the string before the
      // peer's call overwrites it.
      out.push_back(std::string(inet_ntoa(in)) + "/" + std::to_string(a.prefix));
      in_addr peer{a.peer};
      if (a.peer != a.address) out.back() += std::string(" peer ") + inet_ntoa(peer);
    }
    return out;
  }

  // Shows destination, length and metric but neither gateway nor link, so a change of gateway has
  // to be checked on the hops themselves.
  std::vector<std::string> Routes() const {
    std::vector<std::string> out;
    for (const Route& r : mirror.Tables().routes) {
      in_addr in{r.destination};
      out.push_back(std::string(inet_ntoa(in)) + "/" + std::to_string(r.destinationLength) + " m" +
                    std::to_string(r.priority));
    }
    return out;
  }

  TableMirror mirror;
  Messages m;
  // The time given to Apply with each notification, in hundredths of a second; a test moves it on
  // to tell a later reading from an earlier one.
  uint32_t now = 5000;
};

TEST_F(MirrorTest, LinksComeChangeAndGoWithTheirAddresses) {
  LinkMessage(RTM_NEWLINK, 7, "veth7", 0);
  AddressMessage(RTM_NEWADDR, 7, "198.18.7.1", 32);
  ASSERT_EQ(mirror.Tables().links.count(7), 1u);
  // The same index with another name and flags: links are held by index, so this changes the entry
  // and adds none.
  LinkMessage(RTM_NEWLINK, 7, "renamed", IFF_UP);
  EXPECT_EQ(mirror.Tables().links.at(7).name, "renamed");
  EXPECT_EQ(mirror.Tables().links.at(7).flags, unsigned{IFF_UP});
  const uint64_t before = mirror.Generation();
  LinkMessage(RTM_DELLINK, 7, "renamed", IFF_UP);
  EXPECT_EQ(mirror.Tables().links.count(7), 0u);
  EXPECT_TRUE(AddressesOf(7).empty());
  EXPECT_NE(mirror.Generation(), before);
}

TEST_F(MirrorTest, ABridgePortLeavingItsBridgeIsNoLinkGone) {
  LinkMessage(RTM_DELLINK, 3, "eth1", IFF_UP, AF_BRIDGE);
  EXPECT_EQ(mirror.Tables().links.count(3), 1u);
  // Nor may the bridge's view overwrite what is held of the link: eth1 keeps its name.
  LinkMessage(RTM_NEWLINK, 3, "bridge view", IFF_UP, AF_BRIDGE);
  EXPECT_EQ(mirror.Tables().links.at(3).name, "eth1");
}

TEST_F(MirrorTest, AddressesKeepTheKernelsOrderOfPrimariesAndSecondaries) {
  AddressMessage(RTM_NEWADDR, 2, "198.18.0.1", 24);
  AddressMessage(RTM_NEWADDR, 2, "198.18.0.2", 24, IFA_F_SECONDARY);
  AddressMessage(RTM_NEWADDR, 2, "198.19.0.1", 24);  // a primary goes after the last primary
  AddressMessage(RTM_NEWADDR, 2, "198.18.5.1", 32, 0, RT_SCOPE_HOST);  // narrower: before every wider one
  AddressMessage(RTM_NEWADDR, 2, "198.19.0.2", 24, IFA_F_SECONDARY);
  EXPECT_EQ(AddressesOf(2), (std::vector<std::string>{"198.18.5.1/32", "198.18.0.1/24", "198.19.0.1/24",
                                                      "198.18.0.2/24", "198.19.0.2/24"}));
  AddressMessage(RTM_NEWADDR, 2, "198.18.6.1", 32, 0, RT_SCOPE_LINK);  // between host and universe
  EXPECT_EQ(AddressesOf(2)[1], "198.18.6.1/32");
  AddressMessage(RTM_DELADDR, 2, "198.19.0.1", 24);
  EXPECT_EQ(AddressesOf(2).size(), 5u);
  EXPECT_FALSE(mirror.AddressesStale());
}

TEST_F(MirrorTest, AnAddressGoesByItsAddressPrefixAndPeerTogether) {
  // The kernel tells one local address apart by its prefix and its peer.
  struct Held {
    uint8_t prefix;
    const char* peer;
    const char* text;
  };
  const Held held[] = {{24, nullptr, "198.18.0.5/24"},
                       {25, nullptr, "198.18.0.5/25"},
                       {32, "198.18.0.9", "198.18.0.5/32 peer 198.18.0.9"},
                       {32, "198.18.0.10", "198.18.0.5/32 peer 198.18.0.10"}};
  // Each round starts empty, adds all four and deletes one by its own prefix and peer; the other
  // three must remain in the order added. Matching by address alone would remove the wrong one.
  for (const Held& gone : held) {
    mirror.SetAddresses({}, now);
    std::vector<std::string> left;
    for (const Held& h : held) {
      AddressMessage(RTM_NEWADDR, 2, "198.18.0.5", h.prefix, 0, RT_SCOPE_UNIVERSE, 0xFFFFFFFFu, h.peer);
      // Told apart by place in the array, which works because both loops take references; a copy
      // would have an address of its own and never match.
      if (&h != &gone) left.push_back(h.text);
    }
    ASSERT_EQ(AddressesOf(2).size(), 4u);
    AddressMessage(RTM_DELADDR, 2, "198.18.0.5", gone.prefix, 0, RT_SCOPE_UNIVERSE, 0xFFFFFFFFu, gone.peer);
    EXPECT_EQ(AddressesOf(2), left) << gone.text << " deleted";
  }
}

TEST_F(MirrorTest, AnAddressChangedInPlaceKeepsItsPlaceAndTakesItsNewLifetime) {
  AddressMessage(RTM_NEWADDR, 2, "198.18.0.1", 24, 0, RT_SCOPE_UNIVERSE, 600);
  AddressMessage(RTM_NEWADDR, 2, "198.19.0.1", 24);
  // Later than the first reading, so the renewed entry must show 9000 as its time of reading, not
  // 5000.
  now = 9000;
  AddressMessage(RTM_NEWADDR, 2, "198.18.0.1", 24, 0, RT_SCOPE_UNIVERSE, 3600);
  const Address& renewed = mirror.Tables().addresses.at(2)[0];
  EXPECT_EQ(renewed.validSeconds, 3600u);
  EXPECT_EQ(renewed.readCentiseconds, 9000u);
  // Read at 9000 with its time stamp at 1000: 30.5 s later a dump says 30 s less.
  EXPECT_EQ(ValidSecondsAt(renewed, 9000 + 3050), 3570u);
  // 500000 hundredths are 5000 seconds, more than the 3600 granted: the count stops at 0 and does
  // not wrap around.
  EXPECT_EQ(ValidSecondsAt(renewed, 9000 + 500000), 0u);
}

TEST_F(MirrorTest, APromotedSecondaryLeavesTheAddressesToADump) {
  AddressMessage(RTM_NEWADDR, 2, "198.18.0.1", 24);
  AddressMessage(RTM_NEWADDR, 2, "198.18.0.2", 24, IFA_F_SECONDARY);
  // The primary's going is not yet a reason for a dump; only the next message tells that the
  // secondary was promoted.
  AddressMessage(RTM_DELADDR, 2, "198.18.0.1", 24);
  EXPECT_FALSE(mirror.AddressesStale());
  // The same address, now without IFA_F_SECONDARY. As a primary it has another place in the
  // kernel's list, which the notification does not give, so the mirror asks for a dump rather than
  // guess.
  AddressMessage(RTM_NEWADDR, 2, "198.18.0.2", 24);
  EXPECT_TRUE(mirror.AddressesStale());
  // Setting the table, as a dump does, is what ends its staleness.
  mirror.SetAddresses({}, now);
  EXPECT_FALSE(mirror.AddressesStale());
}

TEST_F(MirrorTest, RoutesGoWhereTheKernelsDumpPutsThem) {
  RouteMessage(RTM_NEWROUTE, {.priority = 200, .gateway = "198.18.0.254"});
  RouteMessage(RTM_NEWROUTE, {.destination = "198.18.0.0", .length = 24});
  RouteMessage(RTM_NEWROUTE, {.priority = 100, .link = 3, .gateway = "198.18.1.254"});
  RouteMessage(RTM_NEWROUTE, {.destination = "198.18.0.0", .length = 16});
  RouteMessage(RTM_NEWROUTE, {.destination = "10.0.0.0", .length = 8, .table = RT_TABLE_LOCAL});
  EXPECT_EQ(Routes(), (std::vector<std::string>{"0.0.0.0/0 m100", "0.0.0.0/0 m200", "198.18.0.0/24 m0",
                                                "198.18.0.0/16 m0"}));
  // A notification of what is held already (queued while it was dumped).
  RouteMessage(RTM_NEWROUTE, {.destination = "198.18.0.0", .length = 24});
  RouteMessage(RTM_DELROUTE, {.priority = 100, .link = 3, .gateway = "198.18.1.254"});
  EXPECT_EQ(Routes(), (std::vector<std::string>{"0.0.0.0/0 m200", "198.18.0.0/24 m0", "198.18.0.0/16 m0"}));
  // Same destination and metric as the route held, so the replacement takes its place at the front
  // with the new gateway, and no dump is needed.
  RouteMessage(RTM_NEWROUTE, {.priority = 200, .gateway = "198.18.0.253"}, NLM_F_REPLACE);
  EXPECT_EQ(mirror.Tables().routes[0].hops[0].gateway, A("198.18.0.253"));
  EXPECT_FALSE(mirror.RoutesStale());
}

TEST_F(MirrorTest, RouteChangesTheKernelDoesNotAnnounceLeaveTheRoutesToADump) {
  struct Case {
    const char* what;
    std::function<void(MirrorTest&)> change;
    bool stale;
  };
  const Case cases[] = {
      {"a link with routes goes down", [](MirrorTest& t) { t.LinkMessage(RTM_NEWLINK, 2, "eth0", 0); }, true},
      {"a link without routes goes down", [](MirrorTest& t) { t.LinkMessage(RTM_NEWLINK, 3, "eth1", 0); }, false},
      {"a link with routes goes away", [](MirrorTest& t) { t.LinkMessage(RTM_DELLINK, 2, "eth0", 0); }, true},
      {"a route's source address goes away",
       [](MirrorTest& t) { t.AddressMessage(RTM_DELADDR, 2, "198.18.0.7", 24); }, true},
      {"another address goes away", [](MirrorTest& t) { t.AddressMessage(RTM_DELADDR, 2, "198.18.0.8", 24); },
       false},
      {"the last address of a link with routes goes away",
       [](MirrorTest& t) {
         t.AddressMessage(RTM_DELADDR, 2, "198.18.0.8", 24);
         t.AddressMessage(RTM_DELADDR, 2, "198.18.0.10", 24);
       },
       true},
      {"a route the mirror does not hold is deleted",
       [](MirrorTest& t) { t.RouteMessage(RTM_DELROUTE, {.priority = 7, .gateway = "198.18.0.9"}); }, true},
      {"a route is appended beside one of the same key",
       [](MirrorTest& t) { t.RouteMessage(RTM_NEWROUTE, {.gateway = "198.18.0.9"}, NLM_F_APPEND); }, true},
  };
  for (const Case& c : cases) {
    // The cases share one mirror, so without this the staleness of one would carry over into the
    // next.
    SetUp();
    RouteMessage(RTM_NEWROUTE, {.gateway = "198.18.0.254", .source = "198.18.0.7"});
    AddressMessage(RTM_NEWADDR, 2, "198.18.0.8", 24);
    AddressMessage(RTM_NEWADDR, 2, "198.18.0.10", 24);
    c.change(*this);
    EXPECT_EQ(mirror.RoutesStale(), c.stale) << c.what;
  }
}

// As the kernel lists a link's IPv6 addresses: wider scopes first, a new
// address before the others of its scope; one address once a link.
TEST_F(MirrorTest, Ipv6AddressesKeepTheKernelsOrder) {
  // An empty first dump of the IPv6 addresses, which SetUp leaves out.
  mirror.SetAddresses6({});
  Address6Message(RTM_NEWADDR, 2, "fe80::5", RT_SCOPE_LINK, IFA_F_TENTATIVE);
  Address6Message(RTM_NEWADDR, 2, "2001:2::1", RT_SCOPE_UNIVERSE);
  Address6Message(RTM_NEWADDR, 2, "2001:2::2", RT_SCOPE_UNIVERSE);
  Address6Message(RTM_NEWADDR, 2, "fec0::1", RT_SCOPE_SITE);
  Address6Message(RTM_NEWADDR, 2, "::1", RT_SCOPE_HOST);
  Address6Message(RTM_NEWADDR, 3, "fe80::6", RT_SCOPE_LINK);
  // The reverse of IPv4, where narrower scopes come first: global, site, link, then host.
  // 2001:2::2 came after 2001:2::1 and stands before it.
  EXPECT_EQ(Addresses6Of(2), (std::vector<std::string>{"2001:2::2", "2001:2::1", "fec0::1", "fe80::5", "::1"}));
  // Its duplicate address detection over: the same address in its place.
  Address6Message(RTM_NEWADDR, 2, "fe80::5", RT_SCOPE_LINK);
  EXPECT_EQ(Addresses6Of(2), (std::vector<std::string>{"2001:2::2", "2001:2::1", "fec0::1", "fe80::5", "::1"}));
  // Place 3 is fe80::5; its tentative flag is gone, so the entry was updated and not merely kept.
  EXPECT_EQ(mirror.Tables().addresses6.at(2)[3].flags, 0u);
  Address6Message(RTM_DELADDR, 2, "2001:2::1", RT_SCOPE_UNIVERSE);
  EXPECT_EQ(Addresses6Of(2), (std::vector<std::string>{"2001:2::2", "fec0::1", "fe80::5", "::1"}));
  // IPv4 is another table.
  EXPECT_TRUE(AddressesOf(2).empty());
  LinkMessage(RTM_DELLINK, 3, "eth1", IFF_UP);
  EXPECT_TRUE(Addresses6Of(3).empty());
  EXPECT_FALSE(mirror.Addresses6Stale()) << "nothing the kernel keeps back";
}

// What the kernel makes without announcing it at once, and IPv6 default
// routes, whose place among the others is the kernel's to say.
TEST_F(MirrorTest, Ipv6ChangesTheKernelDoesNotAnnounceLeaveThemToADump) {
  // The two flags say which table must be left to a dump; each is checked by itself, so a change
  // that marks too much fails too.
  struct Case {
    const char* what;
    std::function<void(MirrorTest&)> change;
    bool addresses, routes;
  };
  // Two independent signs: length 0 makes the default routes stale, and RTPROT_RA, a route learned
  // from a router's advertisement, the addresses, since the kernel may form addresses from the
  // same advertisement. The last case has both.
  const Case cases[] = {
      {"a link comes up: its link-local address", [](MirrorTest& t) { t.LinkMessage(RTM_NEWLINK, 2, "eth0", IFF_UP | IFF_RUNNING); },
       true, false},
      {"a new link", [](MirrorTest& t) { t.LinkMessage(RTM_NEWLINK, 7, "eth7", 0); }, true, false},
      {"a link changes but its flags", [](MirrorTest& t) { t.LinkMessage(RTM_NEWLINK, 2, "eth0", IFF_UP); }, false, false},
      {"a default route", [](MirrorTest& t) { t.Route6Message(RTM_NEWROUTE, 0); }, false, true},
      {"a default route gone", [](MirrorTest& t) { t.Route6Message(RTM_DELROUTE, 0); }, false, true},
      {"a prefix route", [](MirrorTest& t) { t.Route6Message(RTM_NEWROUTE, 64); }, false, false},
      {"a router's prefix: its addresses", [](MirrorTest& t) { t.Route6Message(RTM_NEWROUTE, 64, RTPROT_RA); }, true,
       false},
      {"a router's default route", [](MirrorTest& t) { t.Route6Message(RTM_NEWROUTE, 0, RTPROT_RA); }, true, true},
  };
  for (const Case& c : cases) {
    // Puts eth0 back to IFF_UP alone, which the link cases compare against: adding IFF_RUNNING is
    // a change of flags, sending IFF_UP again is none.
    SetUp();
    mirror.SetAddresses6({});
    mirror.SetDefaultRoutes6({});
    c.change(*this);
    EXPECT_EQ(mirror.Addresses6Stale(), c.addresses) << c.what;
    EXPECT_EQ(mirror.DefaultRoutes6Stale(), c.routes) << c.what;
  }
  // A link that goes down or away takes its IPv6 default routes along.
  for (const uint16_t type : {RTM_NEWLINK, RTM_DELLINK}) {
    SetUp();
    DefaultRoute6 r;
    r.hops = {{2, {}}};
    mirror.SetDefaultRoutes6({r});
    // With flags 0, RTM_NEWLINK says that the link went down and RTM_DELLINK that it is gone; the
    // default route's only hop is on this link.
    LinkMessage(type, 2, "eth0", 0);
    EXPECT_TRUE(mirror.DefaultRoutes6Stale()) << type;
  }
}

TEST_F(MirrorTest, BytesThatAreNoWholeMessageSayNotificationsWereLost) {
  AddressMessage(RTM_NEWADDR, 2, "198.18.0.1", 24);
  ifaddrmsg ifa{};
  ifa.ifa_family = AF_INET;
  m.Add(RTM_NEWADDR, ifa);
  m.Close();
  const auto bytes = m.Bytes();
  // Without its last three bytes the message is shorter than its header says. Apply must return
  // false, not skip it quietly, so that the caller knows to read the tables anew. Called directly
  // because Notify asserts success.
  EXPECT_FALSE(mirror.Apply(bytes.first(bytes.size() - 3), now));
}

}  // namespace
}  // namespace dev::net
