// dhcpcd's lease records: its lease file and what -U tells any user.
#include <gtest/gtest.h>

#include <vector>

#include "device/net/clients/dhcpcd/dhcpcd.h"
#include "tests/net/addresses.h"

namespace dev::net::dhcpcd {
namespace {

using net_test::A;

// A BOOTP reply for 198.18.0.113 with the given options after the cookie.
std::vector<unsigned char> DhcpReply(std::vector<unsigned char> options) {
  std::vector<unsigned char> m(240 + options.size(), 0);
  m[0] = 2;
  const unsigned char yiaddr[] = {198, 18, 0, 113};
  std::copy(yiaddr, yiaddr + 4, m.begin() + 16);
  const unsigned char cookie[] = {99, 130, 83, 99};
  std::copy(cookie, cookie + 4, m.begin() + 236);
  for (size_t i = 0; i < options.size(); ++i) m[240 + i] = options[i];
  return m;
}

TEST(DhcpMessage, ReadsServerLeaseTimeAndWins) {
  const auto m = DhcpReply({53, 1, 5, 0, 54, 4, 198, 18, 0, 1, 51, 4, 0, 0, 0x0e, 0x10,
                            44, 8, 198, 18, 0, 4, 198, 18, 0, 5, 255});
  const auto lease = ParseDhcpMessage(m, 1000);
  ASSERT_TRUE(lease);
  EXPECT_EQ(lease->address, A("198.18.0.113"));
  EXPECT_EQ(lease->server, A("198.18.0.1"));
  EXPECT_EQ(lease->wins, (std::vector<uint32_t>{A("198.18.0.4"), A("198.18.0.5")}));
  EXPECT_EQ(lease->obtained, 1000);
  EXPECT_EQ(lease->expires, 1000 + 3600);
}

TEST(DhcpMessage, RejectsWhatIsNoLease) {
  struct Case {
    const char* what;
    std::vector<unsigned char> message;
  };
  auto request = DhcpReply({255});
  request[0] = 1;
  auto badCookie = DhcpReply({255});
  badCookie[237] = 0;
  auto noAddress = DhcpReply({255});
  std::fill(noAddress.begin() + 16, noAddress.begin() + 20, 0);
  const Case cases[] = {
      {"request, not reply", request},
      {"bad magic cookie", badCookie},
      {"no address", noAddress},
      {"option runs past the end", DhcpReply({54, 9, 1, 2})},
      {"length byte missing", DhcpReply({54})},
      {"header cut short", std::vector<unsigned char>(100, 0)},
  };
  for (const Case& c : cases) EXPECT_FALSE(ParseDhcpMessage(c.message, 0)) << c.what;
}

TEST(DhcpMessage, WithoutLeaseTimeLeavesTimesToTheKernel) {
  const auto lease = ParseDhcpMessage(DhcpReply({0, 0, 54, 4, 198, 18, 0, 1}), 1000);
  ASSERT_TRUE(lease);
  EXPECT_EQ(lease->server, A("198.18.0.1"));
  EXPECT_EQ(lease->obtained, 0);
  EXPECT_EQ(lease->expires, 0);
}

// What dhcpcd -4 -U eth0 printed to nobody in the namespace lab.
constexpr const char* kDump =
    "reason=BOUND\ninterface=eth0\nprotocol=dhcp\nip_address=198.18.0.128\nsubnet_cidr=24\n"
    "network_number=198.18.0.0\nsubnet_mask=255.255.255.0\nrouters=198.18.0.1\n"
    "domain_name_servers=198.18.0.2 198.18.0.3\nbroadcast_address=198.18.0.255\n"
    "netbios_name_servers=198.18.0.4 198.18.0.5\ndhcp_lease_time=3600\ndhcp_message_type=5\n"
    "dhcp_server_identifier=198.18.0.1\ndhcp_renewal_time=1800\ndhcp_rebinding_time=3150\n";

TEST(DhcpcdDump, ReadsTheLeaseAsAnyUserIsTold) {
  const auto lease = ParseDump(kDump, 1000);
  ASSERT_TRUE(lease);
  EXPECT_EQ(lease->address, A("198.18.0.128"));
  EXPECT_EQ(lease->server, A("198.18.0.1"));
  EXPECT_EQ(lease->wins, (std::vector<uint32_t>{A("198.18.0.4"), A("198.18.0.5")}));
  EXPECT_EQ(lease->obtained, 1000);
  EXPECT_EQ(lease->expires, 4600);
}

TEST(DhcpcdDump, OnlyTheDhcpv4BlockIsTheLease) {
  // A daemon for both families tells the link and DHCPv6 too; values may
  // come quoted.
  const auto lease = ParseDump(
      "reason=CARRIER\ninterface=eth0\nprotocol=link\nip_address=198.18.0.9\n"
      "reason=BOUND6\nprotocol=dhcp6\ndhcp6_server_id=x\n"
      "reason=BOUND\nprotocol=dhcp\nip_address='198.18.0.128'\ndhcp_server_identifier='198.18.0.1'\n",
      1000);
  ASSERT_TRUE(lease);
  EXPECT_EQ(lease->address, A("198.18.0.128"));
  EXPECT_EQ(lease->server, A("198.18.0.1"));
  EXPECT_EQ(lease->expires, 0) << "no lease time, none made up";
  const char* none[] = {"", "dhcpcd is not running\n", "reason=CARRIER\nprotocol=link\nip_address=198.18.0.9\n",
                        "reason=BOUND\nprotocol=dhcp\nip_address=not-an-address\n"};
  for (const char* text : none) EXPECT_FALSE(ParseDump(text, 1000)) << text;
}

}  // namespace
}  // namespace dev::net::dhcpcd
