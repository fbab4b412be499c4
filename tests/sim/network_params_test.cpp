// GetNetworkParams: one FIXED_INFO, its DNS chain inside the buffer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/sim/net/network.h"
#include "sim_buffer.h"

namespace {

// Checks that GetNetworkParams turns net.networkParams into one FIXED_INFO with the DNS servers
// chained behind it. The first test varies the number of servers and reads the record back field
// by field, following the links within the caller's buffer. The second forces results and sizes
// and looks at the call log. Both start from a reset network, because the simulated one is shared.
class NetworkParamsTest : public ::testing::Test {
 protected:
  void SetUp() override { net.Reset(); }
  dev::sim::Network& net = dev::sim::TheNetwork();
};

TEST_F(NetworkParamsTest, FillsTheRecordWithEveryDnsServerChained) {
  struct Row {
    std::vector<std::string> dns;
    ULONG size;
  };
  // The first server lives in the record, so none and one need the same size, and four need 3 more
  // links.
  const Row rows[] = {
      {{}, sizeof(FIXED_INFO)},
      {{"198.18.0.53"}, sizeof(FIXED_INFO)},
      {{"198.18.0.53", "198.18.1.53", "198.19.0.53", "198.19.1.53"}, sizeof(FIXED_INFO) + 3 * sizeof(IP_ADDR_STRING)},
  };
  for (const Row& row : rows) {
    // The closing 1, 0, 1 are routing, proxy and DNS; the differing middle value shows up a mix-up
    // with a neighbour.
    net.networkParams = {"handheld", "oribel.example", row.dns, MIXED_NODETYPE, "scope", 1, 0, 1};
    auto calls = simtest::QueryTwice(GetNetworkParams);
    EXPECT_EQ(calls.sizeResult, static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(calls.sizeReported, row.size);
    ASSERT_EQ(calls.fillResult, static_cast<DWORD>(NO_ERROR));
    auto* info = calls.buffer->As<FIXED_INFO>();
    EXPECT_STREQ(info->HostName, "handheld");
    EXPECT_STREQ(info->DomainName, "oribel.example");
    EXPECT_EQ(info->NodeType, static_cast<UINT>(MIXED_NODETYPE));
    EXPECT_STREQ(info->ScopeId, "scope");
    EXPECT_EQ(info->EnableRouting, 1u);
    EXPECT_EQ(info->EnableProxy, 0u);
    EXPECT_EQ(info->EnableDns, 1u);
    std::vector<std::string> dns;
    if (!row.dns.empty()) {
      EXPECT_EQ(info->CurrentDnsServer, &info->DnsServerList);
      for (const IP_ADDR_STRING* link = &info->DnsServerList; link != nullptr; link = link->Next) {
        EXPECT_TRUE(calls.buffer->Holds(link, sizeof *link));
        dns.push_back(link->IpAddress.String);
      }
    } else {
      EXPECT_EQ(info->CurrentDnsServer, nullptr);
      EXPECT_EQ(info->DnsServerList.Next, nullptr);
      EXPECT_STREQ(info->DnsServerList.IpAddress.String, "");
    }
    EXPECT_EQ(dns, row.dns);
  }
}

TEST_F(NetworkParamsTest, ForcedResultsAndLog) {
  net.forcedNetworkParams.sizeQuery = ERROR_NOT_SUPPORTED;
  ULONG size = 0;
  EXPECT_EQ(GetNetworkParams(nullptr, &size), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  // A forced failure of the size query leaves the caller's size alone.
  EXPECT_EQ(size, 0u);
  // The reported 4096 is also what QueryTwice allocates, so the overflow comes from the forced
  // fill result and not from a lack of room.
  net.forcedNetworkParams = {std::nullopt, ERROR_BUFFER_OVERFLOW, 4096};
  auto calls = simtest::QueryTwice(GetNetworkParams);
  EXPECT_EQ(calls.sizeReported, 4096u);
  EXPECT_EQ(calls.fillResult, static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  // Forced calls are logged as well, the direct one above included.
  EXPECT_EQ(net.Calls(),
            (std::vector<std::string>{"GetNetworkParams size", "GetNetworkParams size", "GetNetworkParams fill"}));
}

}  // namespace
