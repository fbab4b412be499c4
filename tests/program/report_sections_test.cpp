// The statistics report's sections on the simulated device: host
// parameters, the four protocol sections, their failure lines, the advert
// caption's draw and the report's limit.
#include <gtest/gtest.h>

#include <string>

#include "device/core/heap_hooks.h"
#include "device/core/random_hooks.h"
#include "device/sim/net/network.h"
#include "report/report.h"
#include "tests/program/known_device.h"
#include "tests/program/text_support.h"

namespace {

using dev::sim::TheNetwork;
using namespace test;
namespace heap = dev::core::heap;

// Needs no window session, since the sections are written into a plain buffer from the simulated
// network's records. The network and heap hooks are process-wide, so each test starts from a reset
// network with no failure armed.
class ReportSections : public ::testing::Test {
 protected:
  void SetUp() override {
    TheNetwork().Reset();
    heap::ClearFailures();
    blocks_ = heap::LiveBlocks();
  }
  void TearDown() override {
    heap::ClearFailures();
    EXPECT_EQ(heap::LiveBlocks(), blocks_) << "every block released";
  }
  // Runs the section on a fresh buffer and returns its text. The guard is checked here, so each
  // test that goes through this helper also checks that the writer stayed inside the buffer.
  std::string NetworkParamsText() {
    test::ReportBuffer report;
    AppendNetworkParams(report.data());
    EXPECT_TRUE(report.GuardIntact());
    return report.Text();
  }
  std::string ProtocolText() {
    test::ReportBuffer report;
    AppendProtocolStatistics(report.data());
    EXPECT_TRUE(report.GuardIntact());
    return report.Text();
  }
  long blocks_ = 0;
};

TEST_F(ReportSections, HostParametersOfAKnownDevice) {
  TheNetwork().networkParams = KnownParams();
  EXPECT_EQ(NetworkParamsText(), test::kHostInfoSection);
  EXPECT_EQ(TheNetwork().Calls(),
            (std::vector<std::string>{"GetNetworkParams size", "GetNetworkParams fill"}));
}

TEST_F(ReportSections, DnsServersInChainOrder) {
  struct Case {
    std::vector<std::string> servers;
    std::string lines;
  };
  // The first server shares the caption's line and each further one gets a "---" line of its own.
  // With no server the caption still stands, with nothing after its tab.
  const Case cases[] = {
      {{}, "  DNS Servers:\t\n"},
      {{"198.18.0.53"}, "  DNS Servers:\t198.18.0.53\n"},
      {{"198.18.0.53", "198.18.1.53", "198.19.0.1"},
       "  DNS Servers:\t198.18.0.53\n  ---\t\t198.18.1.53\n  ---\t\t198.19.0.1\n"},
  };
  for (const Case& c : cases) {
    // Starts from a new copy of the known parameters each round, so the lines around the servers
    // stay the same and the whole section can be compared.
    dev::sim::HostParameters p = KnownParams();
    p.dnsServers = c.servers;
    TheNetwork().networkParams = p;
    const std::string text = NetworkParamsText();
    EXPECT_EQ(text, "  Host Name:\thandheld\n" + c.lines +
                        "  Node Type:\tHybrid\n  IP Routing:\tNo\n  WINS Proxy:\tNo\n"
                        "  NetBIOS Scope ID:\t\n  NetBIOS Resolution Uses DNS: Yes\n");
  }
}

TEST_F(ReportSections, NodeTypesAndFlags) {
  struct Case {
    UINT nodeType;
    UINT flag;
    const char* nodeName;
    const char* yesNo;
  };
  // Node types match by exact value and are not read as bits: 3 gives an empty name, not
  // "Broadcast" or "Peer to peer". Any flag other than zero reads "Yes", so 2 and 0xFFFFFFFF count
  // as much as 1.
  const Case cases[] = {
      {1, 0, "Broadcast", "No"}, {2, 1, "Peer to peer", "Yes"},
      {4, 2, "Mixed", "Yes"},    {8, 0xFFFFFFFF, "Hybrid", "Yes"},
      {0, 0, "", "No"},          {3, 0, "", "No"},
      {16, 7, "", "Yes"},
  };
  for (const Case& c : cases) {
    dev::sim::HostParameters p = KnownParams();
    p.nodeType = c.nodeType;
    p.enableRouting = p.enableProxy = p.enableDns = c.flag;
    TheNetwork().networkParams = p;
    const std::string yes = c.yesNo;
    EXPECT_EQ(NetworkParamsText(),
              "  Host Name:\thandheld\n  DNS Servers:\t198.18.0.53\n"
              "  Node Type:\t" +
                  std::string(c.nodeName) +
                  "\n"
                  "  IP Routing:\t" +
                  yes + "\n  WINS Proxy:\t" + yes +
                  "\n"
                  "  NetBIOS Scope ID:\t\n  NetBIOS Resolution Uses DNS: " +
                  yes + "\n")
        << "node type " << c.nodeType << ", flag " << c.flag;
  }
}

TEST_F(ReportSections, HighBytesAreWidenedOneUnitEach) {
  dev::sim::HostParameters p = KnownParams();
  p.hostName = "h\xE9te";
  p.scopeId = "sc\xFFpe";
  TheNetwork().networkParams = p;
  test::ReportBuffer report;
  AppendNetworkParams(report.data());
  // Compares the report's 16-bit units themselves, so that byte 0xE9 must appear as the single
  // unit U+00E9 and not as a sign-extended or decoded value.
  const std::u16string text(report.data());
  EXPECT_NE(text.find(u"  Host Name:\th\u00E9te\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"  NetBIOS Scope ID:\tsc\u00FFpe\n"), std::u16string::npos);
}

// A scope longer than its line keeps the line's end, so the next line
// still starts on a line of its own.
TEST_F(ReportSections, OverlongScopeLineIsCutAndKeepsItsLineEnd) {
  dev::sim::HostParameters p = KnownParams();
  p.scopeId = std::string(250, 's');
  TheNetwork().networkParams = p;
  const std::string text = NetworkParamsText();
  // The caption and its tab take 20 units and the line end takes 1, so 234 of the 250 letters fit
  // into a line of 255 units. The cut falls on the scope, not on the line end.
  const std::string cut = "  NetBIOS Scope ID:\t" + std::string(234, 's') + "\n";
  ASSERT_EQ(cut.size(), 255u);
  EXPECT_NE(text.find(cut + "  NetBIOS Resolution Uses DNS: Yes\n"), std::string::npos) << text;
}

TEST_F(ReportSections, HostParameterFailureLines) {
  struct Case {
    std::optional<DWORD> sizeQuery;
    std::optional<DWORD> fill;
    bool failAllocation;
    const char* line;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> both = {"GetNetworkParams size", "GetNetworkParams fill"};
  // An unset optional leaves that step to the simulation. The code is printed as a signed number,
  // so 0x80004005 reads -2147467259. A failure gives its single line in place of the whole
  // section, and the calls show that a failed sizing or allocation never reaches the fill.
  const Case cases[] = {
      {87, {}, false, "GetNetworkParams sizing failed with error 87\n", {"GetNetworkParams size"}},
      {232,
       {},
       false,
       "GetNetworkParams sizing failed with error 232\n",
       {"GetNetworkParams size"}},
      {{}, 111, false, "GetNetworkParams failed with error 111\n", both},
      {{}, 0x80004005, false, "GetNetworkParams failed with error -2147467259\n", both},
      {{}, {}, true, "Memory allocation error\n", {"GetNetworkParams size"}},
  };
  for (const Case& c : cases) {
    TheNetwork().Reset();
    TheNetwork().networkParams = KnownParams();
    TheNetwork().forcedNetworkParams.sizeQuery = c.sizeQuery;
    TheNetwork().forcedNetworkParams.fill = c.fill;
    // Armed last, right before the section runs, so that the section's own first allocation is the
    // one that fails.
    if (c.failAllocation) heap::FailAllocation(1);
    EXPECT_EQ(NetworkParamsText(), c.line);
    EXPECT_EQ(TheNetwork().Calls(), c.calls);
    heap::ClearFailures();
  }
}

TEST_F(ReportSections, ProtocolSectionsOrErrorLines) {
  struct Case {
    bool ip, icmp, tcp, udp;  // the query succeeds
    std::string text;
  };
  // The four sections stand apart: a failed query puts its error line where its section would be,
  // and the others are still written in the same order.
  const Case cases[] = {
      {true, true, true, true, std::string(kIpSection) + kIcmpSection + kTcpSection + kUdpSection},
      {false, false, false, false, std::string(kIpError) + kIcmpError + kTcpError + kUdpError},
      {true, true, false, true, std::string(kIpSection) + kIcmpSection + kTcpError + kUdpSection},
      {false, true, true, false, std::string(kIpError) + kIcmpSection + kTcpSection + kUdpError},
  };
  for (const Case& c : cases) {
    TheNetwork().Reset();
    SetKnownCounters();
    // The results are set after the counters, so a failing query has good data behind it and must
    // still be refused by its result. The codes differ between protocols, yet each error line is a
    // fixed text without the code.
    TheNetwork().ipStatistics.result = c.ip ? NO_ERROR : ERROR_NOT_SUPPORTED;
    TheNetwork().icmpStatistics.result = c.icmp ? NO_ERROR : ERROR_GEN_FAILURE;
    TheNetwork().tcpStatistics.result = c.tcp ? NO_ERROR : ERROR_NOT_SUPPORTED;
    TheNetwork().udpStatistics.result = c.udp ? NO_ERROR : ERROR_ACCESS_DENIED;
    EXPECT_EQ(ProtocolText(), c.text);
    EXPECT_EQ(TheNetwork().Calls(),
              (std::vector<std::string>{"GetIpStatistics", "GetIcmpStatistics", "GetTcpStatistics",
                                        "GetUdpStatistics"}));
  }
}

// A record that cannot be allocated counts as a failed query, and the
// platform is not asked for it.
TEST_F(ReportSections, UnallocatedRecordGivesItsErrorLine) {
  SetKnownCounters();
  // The records are allocated one per section in report order, so the third allocation is the TCP
  // one. The UDP section after it must still be asked for and written.
  heap::FailAllocation(3);
  EXPECT_EQ(ProtocolText(), std::string(kIpSection) + kIcmpSection + kTcpError + kUdpSection);
  EXPECT_EQ(TheNetwork().Calls(),
            (std::vector<std::string>{"GetIpStatistics", "GetIcmpStatistics", "GetUdpStatistics"}));
}

TEST_F(ReportSections, TimeOutAlgorithmNames) {
  struct Case {
    DWORD algorithm;
    const char* name;
  };
  // Just 2, 3 and 4 have names of their own. The neighbours 1 and 5 and the largest value check
  // that anything else falls back to "Other" and does not index past a table.
  const Case cases[] = {{0, "Other"},         {1, "Other"},          {2, "Constant Time-out"},
                        {3, "MIL-STD-1778"},  {4, "Van Jacobson's"}, {5, "Other"},
                        {0xFFFFFFFF, "Other"}};
  for (const Case& c : cases) {
    MIB_TCPSTATS tcp{};
    tcp.dwRtoAlgorithm = c.algorithm;
    test::ReportBuffer report;
    AppendTcpStatistics(report.data(), &tcp);
    const std::string expected = std::string("\nTCP Statistics\n  Time-out Algorithm: ") + c.name +
                                 "\n  Minimum Time-out (ms): 0\n";
    // Compares the start of the section alone, up to the zero minimum time-out, so the counters
    // further down do not matter here.
    EXPECT_EQ(report.Text().substr(0, expected.size()), expected) << c.algorithm;
  }
}

TEST_F(ReportSections, SectionLengthsAtTheirBounds) {
  MIB_IPSTATS ip;
  MIB_ICMP icmp;
  MIB_TCPSTATS tcp;
  MIB_UDPSTATS udp;
  // All bits set makes each 32-bit counter as large as it can be, 4294967295, which is ten digits.
  memset(&ip, 0xFF, sizeof(ip));
  memset(&icmp, 0xFF, sizeof(icmp));
  memset(&tcp, 0xFF, sizeof(tcp));
  memset(&udp, 0xFF, sizeof(udp));
  // The filled value would print as the short "Other". "Constant Time-out" is the longest of the
  // algorithm names, so it keeps the TCP section at its longest.
  tcp.dwRtoAlgorithm = MIB_TCP_RTO_CONSTANT;
  test::ReportBuffer report;
  AppendIpStatistics(report.data(), &ip);
  AppendIcmpStatistics(report.data(), &icmp);
  AppendTcpStatistics(report.data(), &tcp);
  AppendUdpStatistics(report.data(), &udp);
  EXPECT_EQ(report.Text().size(), 2304u);

  // The other end of the range: a zero is padded to ten columns, as wide as 4294967295, so the
  // columns still line up.
  MIB_ICMP zero{};
  test::ReportBuffer small;
  AppendIcmpStatistics(small.data(), &zero);
  EXPECT_EQ(small.Text().size(), 626u);
  EXPECT_NE(small.Text().find("  Number of Errors\t\t         0\t         0\n"), std::string::npos);
}

// The writers must accept a null record and leave the report as it was, here still empty.
TEST_F(ReportSections, WritersGivenNoRecordAppendNothing) {
  test::ReportBuffer report;
  AppendIpStatistics(report.data(), nullptr);
  AppendIcmpStatistics(report.data(), nullptr);
  AppendTcpStatistics(report.data(), nullptr);
  AppendUdpStatistics(report.data(), nullptr);
  EXPECT_EQ(report.Text(), "");
}

// Near its limit the report takes what fits, stays terminated and writes
// nothing past its last unit.
TEST_F(ReportSections, ReportAtItsLimitIsCutNeverOverrun) {
  SetKnownCounters();
  test::ReportBuffer report;
  // The report takes 29999 units and a terminator. With 29990 already used, 9 units are left, so
  // just the first nine characters of the IP section may follow and the later sections add
  // nothing.
  const std::u16string filler(29990, u'x');
  std::copy(filler.begin(), filler.end(), report.data());
  // std::copy brings no terminator along. The writers append after the existing text, so its end
  // must be marked first.
  report.data()[filler.size()] = 0;
  AppendProtocolStatistics(report.data());
  EXPECT_TRUE(report.GuardIntact());
  EXPECT_EQ(report.Text().size(), 29999u);
  EXPECT_EQ(report.Text().substr(29990), std::string(kIpSection).substr(0, 9));
}

TEST(AdvertCaption, DrawMapsToElevenEntries) {
  struct Case {
    int r;
    int entry;
  };
  // The entries follow r * 11 / 32768, rounded down, and the rows sit on both sides of a step:
  // 2978 * 11 = 32758 gives 0, while 2979 * 11 = 32769 gives 1. The largest draw, 32767, must stay
  // at entry 10, the last one.
  const Case cases[] = {{0, 0},     {2978, 0},   {2979, 1},  {5958, 2},
                        {29789, 9}, {29790, 10}, {32767, 10}};
  for (const Case& c : cases) {
    dev::core::random::ScriptValues({c.r});
    EXPECT_EQ(PickAdvertCaption(), AdvertCaptions[c.entry]) << "r = " << c.r;
  }
}

TEST(AdvertCaption, EveryValueCountsOnceTowardItsEntry) {
  // Scripts each possible draw once, in order, and the loop below makes one pick per value. 32768
  // is 11 * 2978 + 10, so ten entries get 2979 draws and the last gets 2978.
  std::vector<int> values(32768);
  for (int r = 0; r < 32768; ++r) values[r] = r;
  dev::core::random::ScriptValues(values);
  int counts[ADVERT_CAPTION_COUNT] = {};
  for (int r = 0; r < 32768; ++r) {
    const WCHAR* caption = PickAdvertCaption();
    // Compares pointers, not texts: the pick must be the table's own string, and a match raises
    // exactly that entry's count.
    for (int k = 0; k < ADVERT_CAPTION_COUNT; ++k) counts[k] += caption == AdvertCaptions[k];
  }
  for (int k = 0; k < 10; ++k) EXPECT_EQ(counts[k], 2979) << k;
  EXPECT_EQ(counts[10], 2978);
}

TEST(AdvertCaption, MakerFirstThenToolsEndingInDots) {
  EXPECT_EQ(test::Narrow(AdvertCaptions[0]), "Oribel");
  for (int k = 1; k < ADVERT_CAPTION_COUNT; ++k) {
    const std::string caption = test::Narrow(AdvertCaptions[k]);
    // A caption of fewer than three characters would make substr throw, which also fails the test.
    // Entry 0 is left out of the loop because it has no dots.
    EXPECT_EQ(caption.substr(caption.size() - 3), "...") << caption;
    EXPECT_EQ(caption.find('\n'), std::string::npos) << caption;
  }
}

}  // namespace
