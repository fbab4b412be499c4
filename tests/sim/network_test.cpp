// The simulated device as a whole: reset and the process-start log.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/sim/net/network.h"

namespace {

// Checks the state the shared simulated network keeps between calls: its settings, its call log
// and its list of process starts. Each test changes some of it, then calls Reset or ClearCalls and
// looks at what is left. As the object outlives a test and there is no fixture here, the later
// tests call Reset themselves before they count anything.
TEST(Network, ResetForgetsEverything) {
  dev::sim::Network& net = dev::sim::TheNetwork();
  net.adapters.emplace_back().name = "eth0";
  net.forcedAdaptersInfo.fill = ERROR_GEN_FAILURE;
  net.ipStatistics.result = ERROR_GEN_FAILURE;
  net.onRenew = [](dev::sim::Network&, ULONG) {};
  net.interfaces = std::vector<dev::sim::InterfaceEntry>{};
  ULONG size = 0;
  GetAdaptersInfo(nullptr, &size);
  net.Reset();
  EXPECT_TRUE(net.adapters.empty());
  EXPECT_FALSE(net.forcedAdaptersInfo.fill);
  EXPECT_EQ(net.ipStatistics.result, static_cast<DWORD>(NO_ERROR));
  EXPECT_FALSE(net.onRenew);
  EXPECT_FALSE(net.interfaces);
  EXPECT_TRUE(net.Calls().empty());
}

TEST(Network, ClearCallsEmptiesTheLog) {
  dev::sim::Network& net = dev::sim::TheNetwork();
  net.Reset();
  MIB_UDPSTATS udp;
  GetUdpStatistics(&udp);
  EXPECT_EQ(net.Calls().size(), 1u);
  net.ClearCalls();
  EXPECT_TRUE(net.Calls().empty());
}

TEST(Network, ProcessStartsAreLoggedNotLaunched) {
  dev::sim::Network& net = dev::sim::TheNetwork();
  net.Reset();
  // CreateProcess takes a writable command line, hence a string of its own and not a literal.
  std::u16string line = u"Pelmora.htc";
  // A program that exists: on the simulated device it still does not run.
  EXPECT_TRUE(CreateProcess(u"true", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr));
  // A null program and a null command line are logged as empty strings.
  EXPECT_TRUE(CreateProcess(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(net.ProcessStarts(),
            (std::vector<dev::sim::ProcessStart>{{u"true", u"Pelmora.htc"}, {u"", u""}}));
  // Process starts have a list of their own and do not show among the network calls.
  EXPECT_TRUE(net.Calls().empty());
  net.Reset();
  EXPECT_TRUE(net.ProcessStarts().empty());
}

}  // namespace
