// The statistics report's sections on the simulated device: host
// parameters, the four protocol sections, their failure lines, the advert
// caption's draw and the report's limit.
#include <gtest/gtest.h>

#include <string>

#include "device/core/heap_hooks.h"
#include "device/core/random_hooks.h"
#include "device/sim/net/network.h"
#include "report/report.h"
#include "tests/program/text_support.h"

namespace {

using dev::sim::TheNetwork;
namespace heap = dev::core::heap;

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

dev::sim::HostParameters KnownParams() {
  dev::sim::HostParameters p;
  p.hostName = "handheld";
  p.domainName = "oribel.example";
  p.dnsServers = {"198.18.0.53"};
  p.nodeType = HYBRID_NODETYPE;
  p.scopeId = "";
  p.enableRouting = 0;
  p.enableProxy = 0;
  p.enableDns = 1;
  return p;
}

TEST_F(ReportSections, HostParametersOfAKnownDevice) {
  TheNetwork().networkParams = KnownParams();
  EXPECT_EQ(NetworkParamsText(),
            "  Host Name:\thandheld\n"
            "  DNS Servers:\t198.18.0.53\n"
            "  Node Type:\tHybrid\n"
            "  IP Routing:\tNo\n"
            "  WINS Proxy:\tNo\n"
            "  NetBIOS Scope ID:\t\n"
            "  NetBIOS Resolution Uses DNS: Yes\n");
  EXPECT_EQ(TheNetwork().Calls(),
            (std::vector<std::string>{"GetNetworkParams size", "GetNetworkParams fill"}));
}

TEST_F(ReportSections, DnsServersInChainOrder) {
  struct Case {
    std::vector<std::string> servers;
    std::string lines;
  };
  const Case cases[] = {
      {{}, "  DNS Servers:\t\n"},
      {{"198.18.0.53"}, "  DNS Servers:\t198.18.0.53\n"},
      {{"198.18.0.53", "198.18.1.53", "198.19.0.1"},
       "  DNS Servers:\t198.18.0.53\n  ---\t\t198.18.1.53\n  ---\t\t198.19.0.1\n"},
  };
  for (const Case& c : cases) {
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
  const Case cases[] = {
      {1, 0, "Broadcast", "No"}, {2, 1, "Peer to peer", "Yes"}, {4, 2, "Mixed", "Yes"},
      {8, 0xFFFFFFFF, "Hybrid", "Yes"}, {0, 0, "", "No"}, {3, 0, "", "No"}, {16, 7, "", "Yes"},
  };
  for (const Case& c : cases) {
    dev::sim::HostParameters p = KnownParams();
    p.nodeType = c.nodeType;
    p.enableRouting = p.enableProxy = p.enableDns = c.flag;
    TheNetwork().networkParams = p;
    const std::string yes = c.yesNo;
    EXPECT_EQ(NetworkParamsText(), "  Host Name:\thandheld\n  DNS Servers:\t198.18.0.53\n"
                                   "  Node Type:\t" + std::string(c.nodeName) + "\n"
                                   "  IP Routing:\t" + yes + "\n  WINS Proxy:\t" + yes + "\n"
                                   "  NetBIOS Scope ID:\t\n  NetBIOS Resolution Uses DNS: " + yes +
                                   "\n")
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
  const Case cases[] = {
      {87, {}, false, "GetNetworkParams sizing failed with error 87\n", {"GetNetworkParams size"}},
      {232, {}, false, "GetNetworkParams sizing failed with error 232\n", {"GetNetworkParams size"}},
      {{}, 111, false, "GetNetworkParams failed with error 111\n", both},
      {{}, 0x80004005, false, "GetNetworkParams failed with error -2147467259\n", both},
      {{}, {}, true, "Memory allocation error\n", {"GetNetworkParams size"}},
  };
  for (const Case& c : cases) {
    TheNetwork().Reset();
    TheNetwork().networkParams = KnownParams();
    TheNetwork().forcedNetworkParams.sizeQuery = c.sizeQuery;
    TheNetwork().forcedNetworkParams.fill = c.fill;
    if (c.failAllocation) heap::FailAllocation(1);
    EXPECT_EQ(NetworkParamsText(), c.line);
    EXPECT_EQ(TheNetwork().Calls(), c.calls);
    heap::ClearFailures();
  }
}

void SetKnownCounters() {
  MIB_IPSTATS& ip = TheNetwork().ipStatistics.record;
  DWORD* ipFields = &ip.dwForwarding;
  for (DWORD i = 0; i < 23; ++i) ipFields[i] = 100 + i;
  MIB_ICMP& icmp = TheNetwork().icmpStatistics.record;
  DWORD* in = &icmp.stats.icmpInStats.dwMsgs;
  DWORD* out = &icmp.stats.icmpOutStats.dwMsgs;
  for (DWORD i = 0; i < 13; ++i) {
    in[i] = 10 + i;
    out[i] = 2000 + i;
  }
  MIB_TCPSTATS& tcp = TheNetwork().tcpStatistics.record;
  DWORD* tcpFields = &tcp.dwRtoAlgorithm;
  for (DWORD i = 0; i < 15; ++i) tcpFields[i] = 300 + i;
  tcp.dwRtoAlgorithm = MIB_TCP_RTO_VANJ;
  tcp.dwMaxConn = MIB_TCP_MAXCONN_DYNAMIC;
  MIB_UDPSTATS& udp = TheNetwork().udpStatistics.record;
  DWORD* udpFields = &udp.dwInDatagrams;
  for (DWORD i = 0; i < 5; ++i) udpFields[i] = 500 + i;
}

const char kIpSection[] =
    "\nIP Statistics\n"
    "  IP Forwarding: 100\n"
    "  Default TTL: 101\n"
    "  Datagrams Received: 102\n"
    "  Received Header Errors: 103\n"
    "  Received Address Errors: 104\n"
    "  Datagrams Forwarded: 105\n"
    "  Received Datagrams with Unknown Protocol: 106\n"
    "  Received Datagrams Discarded: 107\n"
    "  Received Datagrams Deliveried: 108\n"
    "  Outgoing Datagram Requests: 109\n"
    "  Outgoing Datagrams Discarded: 110\n"
    "  Transmitted Datagrams Discarded: 111\n"
    "  Num Route Datagrams Discarded: 112\n"
    "  Allowed Reassembly Time: 113\n"
    "  Datagrams Requiring Reassembly: 114\n"
    "  Datagrams Reassembled OK: 115\n"
    "  Datagrams Failed Reassembly: 116\n"
    "  Datagrams Fragmented OK: 117\n"
    "  Datagrams Failed Fragmentation: 118\n"
    "  Fragments Created: 119\n"
    "  Interfaces: 120\n"
    "  IP Addresses: 121\n"
    "  Routes in the IP Routing Table: 122\n";

const char kIcmpSection[] =
    "\nICMP Statistics \t\t        In \t       Out\n"
    "  Number of Messages\t        10 \t      2000\n"
    "  Number of Errors\t\t        11\t      2001\n"
    "  Destination Unreachable Mess        12\t      2002\n"
    "  TTL Exceeded Messages\t        13\t      2003\n"
    "  Parameter Problem Messages        14\t      2004\n"
    "  Source Quench Messages\t        15\t      2005\n"
    "  Redirect Messages\t        16\t      2006\n"
    "  Echo Requests\t\t        17\t      2007\n"
    "  Echo Responses\t\t        18\t      2008\n"
    "  Time-stamp Requests\t        19\t      2009\n"
    "  Time-stamp Responses\t        20\t      2010\n"
    "  Address Mask Requests\t        21\t      2011\n"
    "  Address Mask Responses\t        22\t      2012\n";

const char kTcpSection[] =
    "\nTCP Statistics\n"
    "  Time-out Algorithm: Van Jacobson's\n"
    "  Minimum Time-out (ms): 301\n"
    "  Maximum Time-out (ms): 302\n"
    "  Maximum Connections: 4294967295\n"
    "  Active Opens: 304\n"
    "  Passive Opens: 305\n"
    "  Failed Connection Attempts: 306\n"
    "  Established Connections (Resets): 307\n"
    "  Established Connections (Current): 308\n"
    "  Segments Received/Transmitted: 309\n"
    "  Segments Transmitted: 310\n"
    "  Segments Retransmitted: 311\n"
    "  Incoming Errors: 312\n"
    "  Outgoing Resets: 313\n"
    "  Cumulative Connections: 314\n";

const char kUdpSection[] =
    "\nUDP Statistics\n"
    "  Datagrams Received: 500\n"
    "  Invalid Port Datagrams: 501\n"
    "  Errors on Received Datagrams: 502\n"
    "  Datagrams Transmitted: 503\n"
    "  Entries in UDP Listener Table: 504\n";

const char kIpError[] = "Oribel: error in getting ip statistics.\n";
const char kIcmpError[] = "Oribel: error in getting icmp statistics.\n";
const char kTcpError[] = "Oribel: error in getting tcp statistics.\n";
const char kUdpError[] = "Oribel: error in getting udp statistics.\n";

TEST_F(ReportSections, ProtocolSectionsOrErrorLines) {
  struct Case {
    bool ip, icmp, tcp, udp;  // the query succeeds
    std::string text;
  };
  const Case cases[] = {
      {true, true, true, true, std::string(kIpSection) + kIcmpSection + kTcpSection + kUdpSection},
      {false, false, false, false, std::string(kIpError) + kIcmpError + kTcpError + kUdpError},
      {true, true, false, true, std::string(kIpSection) + kIcmpSection + kTcpError + kUdpSection},
      {false, true, true, false, std::string(kIpError) + kIcmpSection + kTcpSection + kUdpError},
  };
  for (const Case& c : cases) {
    TheNetwork().Reset();
    SetKnownCounters();
    TheNetwork().ipStatistics.result = c.ip ? NO_ERROR : ERROR_NOT_SUPPORTED;
    TheNetwork().icmpStatistics.result = c.icmp ? NO_ERROR : ERROR_GEN_FAILURE;
    TheNetwork().tcpStatistics.result = c.tcp ? NO_ERROR : ERROR_NOT_SUPPORTED;
    TheNetwork().udpStatistics.result = c.udp ? NO_ERROR : ERROR_ACCESS_DENIED;
    EXPECT_EQ(ProtocolText(), c.text);
    EXPECT_EQ(TheNetwork().Calls(), (std::vector<std::string>{"GetIpStatistics", "GetIcmpStatistics",
                                                               "GetTcpStatistics", "GetUdpStatistics"}));
  }
}

// A record that cannot be allocated counts as a failed query, and the
// platform is not asked for it.
TEST_F(ReportSections, UnallocatedRecordGivesItsErrorLine) {
  SetKnownCounters();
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
  const Case cases[] = {{0, "Other"}, {1, "Other"}, {2, "Constant Time-out"}, {3, "MIL-STD-1778"},
                        {4, "Van Jacobson's"}, {5, "Other"}, {0xFFFFFFFF, "Other"}};
  for (const Case& c : cases) {
    MIB_TCPSTATS tcp{};
    tcp.dwRtoAlgorithm = c.algorithm;
    test::ReportBuffer report;
    AppendTcpStatistics(report.data(), &tcp);
    const std::string expected =
        std::string("\nTCP Statistics\n  Time-out Algorithm: ") + c.name + "\n  Minimum Time-out (ms): 0\n";
    EXPECT_EQ(report.Text().substr(0, expected.size()), expected) << c.algorithm;
  }
}

TEST_F(ReportSections, SectionLengthsAtTheirBounds) {
  MIB_IPSTATS ip;
  MIB_ICMP icmp;
  MIB_TCPSTATS tcp;
  MIB_UDPSTATS udp;
  memset(&ip, 0xFF, sizeof(ip));
  memset(&icmp, 0xFF, sizeof(icmp));
  memset(&tcp, 0xFF, sizeof(tcp));
  memset(&udp, 0xFF, sizeof(udp));
  tcp.dwRtoAlgorithm = MIB_TCP_RTO_CONSTANT;
  test::ReportBuffer report;
  AppendIpStatistics(report.data(), &ip);
  AppendIcmpStatistics(report.data(), &icmp);
  AppendTcpStatistics(report.data(), &tcp);
  AppendUdpStatistics(report.data(), &udp);
  EXPECT_EQ(report.Text().size(), 2304u);

  MIB_ICMP zero{};
  test::ReportBuffer small;
  AppendIcmpStatistics(small.data(), &zero);
  EXPECT_EQ(small.Text().size(), 626u);
  EXPECT_NE(small.Text().find("  Number of Errors\t\t         0\t         0\n"), std::string::npos);
}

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
  const std::u16string filler(29990, u'x');
  std::copy(filler.begin(), filler.end(), report.data());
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
  const Case cases[] = {{0, 0}, {2978, 0}, {2979, 1}, {5958, 2}, {29789, 9}, {29790, 10}, {32767, 10}};
  for (const Case& c : cases) {
    dev::core::random::ScriptValues({c.r});
    EXPECT_EQ(PickAdvertCaption(), AdvertCaptions[c.entry]) << "r = " << c.r;
  }
}

TEST(AdvertCaption, EveryValueCountsOnceTowardItsEntry) {
  std::vector<int> values(32768);
  for (int r = 0; r < 32768; ++r) values[r] = r;
  dev::core::random::ScriptValues(values);
  int counts[ADVERT_CAPTION_COUNT] = {};
  for (int r = 0; r < 32768; ++r) {
    const WCHAR* caption = PickAdvertCaption();
    for (int k = 0; k < ADVERT_CAPTION_COUNT; ++k) counts[k] += caption == AdvertCaptions[k];
  }
  for (int k = 0; k < 10; ++k) EXPECT_EQ(counts[k], 2979) << k;
  EXPECT_EQ(counts[10], 2978);
}

TEST(AdvertCaption, MakerFirstThenToolsEndingInDots) {
  EXPECT_EQ(test::Narrow(AdvertCaptions[0]), "Oribel");
  for (int k = 1; k < ADVERT_CAPTION_COUNT; ++k) {
    const std::string caption = test::Narrow(AdvertCaptions[k]);
    EXPECT_EQ(caption.substr(caption.size() - 3), "...") << caption;
    EXPECT_EQ(caption.find('\n'), std::string::npos) << caption;
  }
}

}  // namespace
