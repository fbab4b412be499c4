// NetworkManager's DHCP4Config options.
#include <gtest/gtest.h>

#include <vector>

#include "device/net/clients/networkmanager/networkmanager.h"
#include "tests/net/addresses.h"

namespace dev::net::networkmanager {
namespace {

using net_test::A;

// Gives LeaseFromOptions one map of option strings and checks the server, the WINS list and the
// two times that come out.
TEST(NetworkManagerLease, ReadsTheDhcp4ConfigOptions) {
  const DhcpOptions options = {{"ip_address", "198.18.0.130"},
                               {"dhcp_server_identifier", "198.18.0.1"},
                               {"netbios_name_servers", "198.18.0.4 198.18.0.5"},
                               {"dhcp_lease_time", "3600"},
                               {"expiry", "1797598436"}};
  const auto lease = LeaseFromOptions(options);
  ASSERT_TRUE(lease);
  EXPECT_EQ(lease->server, A("198.18.0.1"));
  EXPECT_EQ(lease->wins, (std::vector<uint32_t>{A("198.18.0.4"), A("198.18.0.5")}));
  EXPECT_EQ(lease->expires, 1797598436);
  // No option says when the lease began, so it is the expiry less the duration: 1797598436 - 3600
  // = 1797594836.
  EXPECT_EQ(lease->obtained, 1797598436 - 3600);
  // An expiry alone makes no lease.
  EXPECT_FALSE(LeaseFromOptions({{"expiry", "1"}}));
}

}  // namespace
}  // namespace dev::net::networkmanager
