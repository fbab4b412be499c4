// The machine's own name as the machine answers it (the addresses
// nss-myhostname gives), and the host name and domain laid into the
// host-parameter record as showable text. Names that need a name server
// are looked up in the namespace labs only.
#include <gtest/gtest.h>

#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/rtnetlink.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/net/host_lookup.h"
#include "device/net/host_params.h"
#include "tests/net/addresses.h"

namespace dev::net {
namespace {

using net_test::A;

// The name comes from the index, "l2" for link 2, so a case chooses only the index and the flags.
Link MakeLink(uint32_t index, uint32_t flags) {
  Link l;
  l.index = index;
  l.name = "l" + std::to_string(index);
  l.flags = flags;
  return l;
}

// Universe scope and no flags are the defaults, so a case spells out only what should move an
// address in the order or drop it.
Address MakeAddress(uint32_t index, const char* a, uint8_t scope = RT_SCOPE_UNIVERSE, uint32_t flags = 0) {
  Address x;
  x.index = index;
  x.address = A(a);
  x.prefix = 24;
  x.scope = scope;
  x.flags = flags;
  return x;
}

// Addresses are appended under their link's index in the order given, which plays the part of the
// kernel's order; the cases shuffle it on purpose.
KernelTables With(std::vector<Link> links, std::vector<Address> addresses) {
  KernelTables t;
  for (const Link& l : links) t.links[l.index] = l;
  for (const Address& a : addresses) t.addresses[a.index].push_back(a);
  return t;
}

// Keeps the order and repeats as written: the results are compared as whole vectors, so both
// count.
std::vector<uint32_t> As(std::vector<const char*> texts) {
  std::vector<uint32_t> out;
  for (const char* t : texts) out.push_back(A(t));
  return out;
}

TEST(OwnAddresses, TheUpLinksAddressesInNssMyhostnamesOrder) {
  const Link lo = MakeLink(1, IFF_UP | IFF_LOOPBACK), eth0 = MakeLink(2, IFF_UP), eth1 = MakeLink(3, IFF_UP),
             down = MakeLink(4, 0);
  struct Case {
    const char* what;
    KernelTables tables;
    std::vector<uint32_t> own;
  };
  const Case cases[] = {
      {"the link's own, not loopback's host scope",
       With({lo, eth0}, {MakeAddress(1, "127.0.0.1", RT_SCOPE_HOST), MakeAddress(2, "198.18.0.10")}),
       As({"198.18.0.10"})},
      {"by link index, then by address, not in the kernel's order",
       With({eth0, eth1}, {MakeAddress(3, "198.18.1.1"), MakeAddress(2, "198.18.0.20"), MakeAddress(2, "198.18.0.3")}),
       As({"198.18.0.3", "198.18.0.20", "198.18.1.1"})},
      {"the widest scope first: global, then site, then link",
       With({eth0, eth1}, {MakeAddress(2, "198.18.0.1", RT_SCOPE_LINK), MakeAddress(3, "198.18.1.1", RT_SCOPE_SITE),
                           MakeAddress(3, "198.18.1.2")}),
       As({"198.18.1.2", "198.18.1.1", "198.18.0.1"})},
      {"a link that is down, a deprecated address and one of no scope are left out",
       With({eth0, down}, {MakeAddress(4, "198.18.4.4"), MakeAddress(2, "198.18.0.5", RT_SCOPE_UNIVERSE, IFA_F_DEPRECATED),
                           MakeAddress(2, "198.18.0.6", RT_SCOPE_NOWHERE), MakeAddress(2, "198.18.0.7")}),
       As({"198.18.0.7"})},
      {"a global address on loopback counts",
       With({lo}, {MakeAddress(1, "127.0.0.1", RT_SCOPE_HOST), MakeAddress(1, "198.18.9.9")}), As({"198.18.9.9"})},
      {"one address twice on a link is given once, on two links twice",
       With({eth0, eth1}, {MakeAddress(2, "198.18.0.8"), MakeAddress(2, "198.18.0.8"), MakeAddress(3, "198.18.0.8")}),
       As({"198.18.0.8", "198.18.0.8"})},
      {"none: 127.0.0.2", With({lo, eth0, down}, {MakeAddress(1, "127.0.0.1", RT_SCOPE_HOST), MakeAddress(4, "198.18.4.4")}),
       As({"127.0.0.2"})},
      {"no tables at all: 127.0.0.2", KernelTables{}, As({"127.0.0.2"})},
  };
  // The cap of 35 is above the longest list here, so it cuts nothing; the next test is the one
  // that reaches it.
  for (const Case& c : cases) EXPECT_EQ(OwnAddresses(c.tables, 35), c.own) << c.what;
}

TEST(OwnAddresses, AsManyAsTheEntryHolds) {
  std::vector<Address> many;
  for (int i = 40; i > 0; --i) many.push_back(MakeAddress(2, ("198.18.0." + std::to_string(i)).c_str()));
  const auto own = OwnAddresses(With({MakeLink(2, IFF_UP)}, many), 35);
  ASSERT_EQ(own.size(), 35u);
  EXPECT_EQ(own.front(), A("198.18.0.1"));
  EXPECT_EQ(own.back(), A("198.18.0.35"));
}

TEST(OwnHostName, TheNameInAnyCaseWithOneDotOrNoneRawOrShowable) {
  struct Case {
    const char* asked;
    const char* host;
    bool own;
  };
  // One dot at the end is allowed, a second is not, and a name with a domain is another name. The
  // host is given raw: C3 A9 is the UTF-8 of a letter whose single-byte form is E9, and a line end
  // shows as B7. The name asked for may have either form.
  const Case cases[] = {
      {"", "handheld", true},          {"handheld", "handheld", true},   {"HandHeld", "handheld", true},
      {"handheld.", "handheld", true}, {"handheld..", "handheld", false}, {"handhel", "handheld", false},
      {"other", "handheld", false},    {"handheld.example", "handheld", false},
      // As gethostname gives the name, and as the kernel has it.
      {"caf\xE9", "caf\xC3\xA9", true}, {"caf\xC3\xA9", "caf\xC3\xA9", true},
      {"pb\xB7x", "pb\nx", true},        {"pb\nx", "pb\nx", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOwnHostName(c.asked, c.host), c.own) << c.asked << " / " << c.host;
}

TEST(HostParamsRecord, TheHostNameAndDomainAreShowableText) {
  struct Case {
    const char* hostName;
    const char* resolvDomain;
    const char* shownName;
    const char* shownDomain;
  };
  const Case cases[] = {
      {"pb\n  DNS Servers:\t6", "", "pb\xB7  DNS Servers:\xB7" "6", ""},
      {"pb\n  DNS Servers:\t6.6.6.6", "", "pb\xB7  DNS Servers:\xB7" "6", "6.6.6"},
      {"caf\xC3\xA9.l\xC3\xA4" "b\x1B[2J.example", "", "caf\xE9", "l\xE4" "b\xB7[2J.example"},
      {"handheld", "s\xC3\xA9\x7F.example", "handheld", "s\xE9\xB7.example"},
  };
  for (const Case& c : cases) {
    HostParams p;
    p.hostName = c.hostName;
    p.resolver.domain = c.resolvDomain;
    // The buffer owns the record and info only points into it, so it has to have its full size
    // before WriteParams fills it.
    std::vector<unsigned char> buffer(ParamsSize(0));
    auto* info = reinterpret_cast<FIXED_INFO*>(buffer.data());
    WriteParams(p, info);
    // Compared as C strings, so the text must also end where the expected one does. Both messages
    // print the raw host name, the case's only label.
    EXPECT_STREQ(info->HostName, c.shownName) << c.hostName;
    EXPECT_STREQ(info->DomainName, c.shownDomain) << c.hostName;
  }
}

}  // namespace
}  // namespace dev::net
