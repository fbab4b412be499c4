// The four statistics queries: the record set, or the failure with the
// caller's record untouched.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/sim/net/network.h"

namespace {

// Checks the four statistics queries, which share one pattern: a record and a result set on the
// network, and a call that copies the record out or fails. Ask hands each query a record full of
// marker bytes and returns it with the result. Same then compares it with the record set on the
// network after a success, or with Marked after a failure. The network is shared, so it is reset
// before the test.
class StatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override { net.Reset(); }
  dev::sim::Network& net = dev::sim::TheNetwork();
};

// Calls the query into a record filled with a marker byte first.
template <typename Record>
std::pair<DWORD, Record> Ask(DWORD (*query)(Record*)) {
  Record record;
  // Without a known filling, a query that fails but still writes could not be told from one that
  // leaves the record alone.
  std::memset(&record, 0x5A, sizeof record);
  DWORD result = query(&record);
  return {result, record};
}

template <typename Record>
bool Same(const Record& a, const Record& b) {
  // Compares all bytes, so fields the test never set must match as well.
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// What Ask's record looks like when the query wrote nothing; the byte must stay the same in both.
template <typename Record>
Record Marked() {
  Record record;
  std::memset(&record, 0x5A, sizeof record);
  return record;
}

TEST_F(StatisticsTest, EachRecordAsSetOrItsFailure) {
  // Above 2147483647, the largest signed 32-bit number, so the counter must come through as
  // unsigned.
  net.ipStatistics.record.dwInReceives = 4000000000u;
  net.icmpStatistics.record.stats.icmpOutStats.dwEchoReps = 12;
  net.tcpStatistics.record.dwMaxConn = MIB_TCP_MAXCONN_DYNAMIC;
  net.udpStatistics.record.dwNoPorts = 3;

  auto ip = Ask(GetIpStatistics);
  auto icmp = Ask(GetIcmpStatistics);
  auto tcp = Ask(GetTcpStatistics);
  auto udp = Ask(GetUdpStatistics);
  EXPECT_EQ(ip.first, static_cast<DWORD>(NO_ERROR));
  EXPECT_TRUE(Same(ip.second, net.ipStatistics.record));
  EXPECT_EQ(icmp.first, static_cast<DWORD>(NO_ERROR));
  EXPECT_TRUE(Same(icmp.second, net.icmpStatistics.record));
  EXPECT_EQ(tcp.first, static_cast<DWORD>(NO_ERROR));
  EXPECT_TRUE(Same(tcp.second, net.tcpStatistics.record));
  EXPECT_EQ(udp.first, static_cast<DWORD>(NO_ERROR));
  EXPECT_TRUE(Same(udp.second, net.udpStatistics.record));
  EXPECT_EQ(net.Calls(), (std::vector<std::string>{"GetIpStatistics", "GetIcmpStatistics", "GetTcpStatistics",
                                                   "GetUdpStatistics"}));

  // Only the results change. The records keep the values set above, so copying one out despite the
  // failure would overwrite the marker and be noticed.
  net.ipStatistics.result = ERROR_NOT_SUPPORTED;
  net.icmpStatistics.result = ERROR_GEN_FAILURE;
  net.tcpStatistics.result = ERROR_ACCESS_DENIED;
  net.udpStatistics.result = ERROR_INVALID_DATA;
  ip = Ask(GetIpStatistics);
  icmp = Ask(GetIcmpStatistics);
  tcp = Ask(GetTcpStatistics);
  udp = Ask(GetUdpStatistics);
  EXPECT_EQ(ip.first, static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_TRUE(Same(ip.second, Marked<MIB_IPSTATS>()));
  EXPECT_EQ(icmp.first, static_cast<DWORD>(ERROR_GEN_FAILURE));
  EXPECT_TRUE(Same(icmp.second, Marked<MIB_ICMP>()));
  EXPECT_EQ(tcp.first, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(Same(tcp.second, Marked<MIB_TCPSTATS>()));
  EXPECT_EQ(udp.first, static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_TRUE(Same(udp.second, Marked<MIB_UDPSTATS>()));
  // ERROR_NOT_SUPPORTED is still set for this query, but a null record is refused first.
  EXPECT_EQ(GetIpStatistics(nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
