// The system's text files, parsed from fixtures.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "device/net/host_params.h"
#include "device/net/statistics.h"
#include "device/net/text_tables.h"

namespace dev::net {
namespace {

// Feeds short texts in the form of the kernel's and system's files to the parsers and compares the
// values they give. Much of it is about telling a real zero or empty answer from no answer:
// damaged or missing input must give no value instead of a guess. Counters go through two steps, a
// table looked up by group and column name, then a fixed structure filled from that table. The
// later tests cover table rows, socket counts, resolver settings and udev properties.
constexpr const char* kSnmp =
    "Ip: Forwarding DefaultTTL InReceives\n"
    "Ip: 2 64 4294967301\n"
    "Icmp: InMsgs InErrors\n"
    "Icmp: 7 -1\n"
    "Tcp: RtoAlgorithm MaxConn\n"
    "Tcp: 1 -1 99\n"  // one value too many: the group is not trusted
    "Udp: InDatagrams\n"
    "Udp: x\n";

TEST(Snmp, ByColumnNameAndOnlyWholeGroups) {
  const SnmpTable t = SnmpTable::Parse(kSnmp);
  EXPECT_EQ(t.Value("Ip", "Forwarding"), 2);
  // This is 2^32 + 5: the table keeps the whole number, and narrowing to 32 bits happens only when
  // a structure is filled.
  EXPECT_EQ(t.Value("Ip", "InReceives"), 4294967301);
  EXPECT_EQ(t.Value("Icmp", "InErrors"), -1);
  // Two names stand against three values, so it is unclear which value belongs to which name, and
  // even the first column is refused.
  EXPECT_FALSE(t.Value("Tcp", "RtoAlgorithm")) << "mismatched group";
  EXPECT_FALSE(t.Value("Udp", "InDatagrams")) << "value not a number";
  EXPECT_FALSE(t.Value("Ip", "Nothing"));
  // Forwarding exists, but in the Ip group: a column is found only within its own group.
  EXPECT_FALSE(t.Value("Icmp", "Forwarding"));
}

TEST(Snmp, ColumnsFollowTheirNamesWhereverTheyStand) {
  // The same columns in another order, as another kernel might print them.
  const SnmpTable t = SnmpTable::Parse("Udp: OutDatagrams InErrors NoPorts InDatagrams Extra\nUdp: 4 3 2 1 9\n");
  MIB_UDPSTATS s{};
  // Extra has no field in the structure and must not make the fill fail, unlike a column that is
  // missing.
  ASSERT_TRUE(FillCounters(t, UdpColumns(), &s, sizeof s));
  EXPECT_EQ(s.dwInDatagrams, 1u);
  EXPECT_EQ(s.dwNoPorts, 2u);
  EXPECT_EQ(s.dwInErrors, 3u);
  EXPECT_EQ(s.dwOutDatagrams, 4u);
}

TEST(Snmp, CountersKeepTheirLow32BitsAndMissingColumnsFail) {
  const SnmpTable t = SnmpTable::Parse(kSnmp);
  MIB_ICMP icmp{};
  EXPECT_FALSE(FillCounters(t, IcmpColumns(), &icmp, sizeof icmp)) << "only two of the columns";
  const SnmpTable tcp = SnmpTable::Parse(
      "Tcp: RtoAlgorithm RtoMin RtoMax MaxConn ActiveOpens PassiveOpens AttemptFails EstabResets CurrEstab "
      "InSegs OutSegs RetransSegs InErrs OutRsts InCsumErrors\n"
      "Tcp: 1 200 120000 -1 5 6 7 8 9 4294967306 11 12 13 14 0\n");
  MIB_TCPSTATS s{};
  ASSERT_TRUE(FillCounters(tcp, TcpColumns(), &s, sizeof s));
  // MaxConn is -1 in the text, and its low 32 bits read as unsigned are 4294967295. In the same
  // way InSegs, 2^32 + 10, becomes 10.
  EXPECT_EQ(s.dwMaxConn, 4294967295u);
  EXPECT_EQ(s.dwInSegs, 10u);
  EXPECT_EQ(s.dwOutRsts, 14u);
  EXPECT_EQ(s.dwNumConns, 0u) << "not a column: left to the caller";
}

TEST(ProcTables, CountsDataRows) {
  EXPECT_EQ(CountTableRows("  sl  local_address rem_address\n   0: 0100007F:0277 00000000:0000 0A\n"
                           "   1: 00000000:0016 00000000:0000 0A\n"),
            2u);
  // A heading with no rows is an empty table and counts 0, while text without the heading, or no
  // text, gives no count.
  EXPECT_EQ(CountTableRows("  sl  local_address\n"), 0u);
  EXPECT_FALSE(CountTableRows("garbage\n0: 1\n"));
  EXPECT_FALSE(CountTableRows(""));
}

TEST(Sockstat, TcpTableEntriesAreInUsePlusTimeWait) {
  struct Case {
    const char* text;
    std::optional<uint32_t> entries;
  };
  // The first case adds 7 in use and 5 in time-wait to get 12; orphan, alloc and the UDP line's
  // own inuse stay out of it. In the TCP6 case the line's name must match whole, and 4294967295 +
  // 1 wraps to 0.
  const Case cases[] = {
      {"sockets: used 129\nTCP: inuse 7 orphan 1 tw 5 alloc 9 mem 2\nUDP: inuse 3 mem 1\n", 12},
      {"TCP: inuse 0 orphan 0 tw 0 alloc 0 mem 0\n", 0},
      {"TCP: tw 2 inuse 4\n", 6},                                  // by name, in any order
      {"TCP6: inuse 9\nTCP: inuse 4294967295 orphan 0 tw 1\n", 0},  // kept modulo 2^32, as counters are
      {"UDP: inuse 3 mem 1\n", std::nullopt},
      {"TCP: inuse 7 orphan 0 alloc 9 mem 2\n", std::nullopt},      // no tw
      {"TCP: inuse -1 orphan 0 tw 2\n", std::nullopt},
      {"TCP: inuse 7x orphan 0 tw 2\n", std::nullopt},
      {"TCP: inuse 7 orphan 0 tw\n", std::nullopt},                 // cut short
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(TcpTableEntries(c.text), c.entries) << c.text;
}

TEST(ResolvConf, ServersInOrderAndTheDomain) {
  struct Case {
    const char* text;
    std::vector<const char*> servers;
    const char* domain;
  };
  // Servers that are not valid IPv4 addresses are skipped without losing the others, and a comment
  // after an address is ignored. Of a search list only the first name becomes the domain, and a
  // domain line ahead of a search line keeps its name.
  const Case cases[] = {
      {"nameserver 198.18.0.2\nnameserver 198.18.0.3\n", {"198.18.0.2", "198.18.0.3"}, ""},
      {"# comment\n; other\nnameserver 2001:db8::1\nnameserver 198.18.0.2 # tail\n", {"198.18.0.2"}, ""},
      {"search a.example b.example\nnameserver 198.18.0.2\n", {"198.18.0.2"}, "a.example"},
      {"domain d.example\nsearch a.example\n", {}, "d.example"},
      {"nameserver\nnameserver 300.1.1.1\n", {}, ""},
  };
  for (const Case& c : cases) {
    const ResolverConfig r = ParseResolvConf(c.text);
    std::vector<uint32_t> want;
    // inet_addr gives network byte order, so the parsed servers must be held in that order too.
    for (const char* s : c.servers) want.push_back(inet_addr(s));
    EXPECT_EQ(r.servers, want) << c.text;
    EXPECT_EQ(r.domain, c.domain) << c.text;
  }
}

TEST(ResolvConf, TheLocalStubStandsForItsUpstreamServers) {
  const auto stub = ParseResolvConf("nameserver 127.0.0.53\n");
  const auto upstream = ParseResolvConf("nameserver 198.18.0.3\n");
  EXPECT_EQ(DnsServers(stub, upstream), upstream.servers);
  EXPECT_EQ(DnsServers(stub, std::nullopt), stub.servers) << "no upstream list: the stub is all there is";
  const auto mixed = ParseResolvConf("nameserver 127.0.0.53\nnameserver 198.18.0.2\n");
  // The upstream list takes over only when the stub stands alone. With another server beside it,
  // the configured list stays as it is, stub included.
  EXPECT_EQ(DnsServers(mixed, upstream), mixed.servers);
}

TEST(UdevEntry, PropertyByName) {
  const char* entry = "I:123\nE:ID_MODEL_FROM_DATABASE=82540EM Gigabit\nE:ID_MODEL=x\nG:tag\n";
  EXPECT_EQ(UdevProperty(entry, "ID_MODEL_FROM_DATABASE"), "82540EM Gigabit");
  // ID_MODEL is also the start of the longer name on an earlier line, so the name must match up to
  // the equals sign, or this would find the wrong property.
  EXPECT_EQ(UdevProperty(entry, "ID_MODEL"), "x");
  EXPECT_FALSE(UdevProperty(entry, "ID_VENDOR_FROM_DATABASE"));
  // A name with no equals sign has no value, which is reported as absent and not as an empty
  // string.
  EXPECT_FALSE(UdevProperty("E:ID_MODEL\n", "ID_MODEL"));
}

}  // namespace
}  // namespace dev::net
