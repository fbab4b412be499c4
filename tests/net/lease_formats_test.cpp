// The DHCP clients' lease records, parsed from hand-made fixtures.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <vector>

#include "device/net/lease_formats.h"

namespace dev::net {
namespace {

// inet_addr gives the address in network byte order, so every parsed address compared with A()
// must be in that order too.
uint32_t A(const char* text) { return inet_addr(text); }

// A BOOTP reply for 198.18.0.113 with the given options after the cookie.
std::vector<unsigned char> DhcpReply(std::vector<unsigned char> options) {
  // The fixed BOOTP header takes 236 bytes and the cookie 4, so options start at offset 240.
  // Header fields not set below stay zero.
  std::vector<unsigned char> m(240 + options.size(), 0);
  // Operation code 2 marks a reply; a client's request carries 1.
  m[0] = 2;
  const unsigned char yiaddr[] = {198, 18, 0, 113};
  std::copy(yiaddr, yiaddr + 4, m.begin() + 16);
  const unsigned char cookie[] = {99, 130, 83, 99};
  std::copy(cookie, cookie + 4, m.begin() + 236);
  // Options are copied as given, with no end marker or padding added, so that a test can pass a
  // list that is cut short.
  for (size_t i = 0; i < options.size(); ++i) m[240 + i] = options[i];
  return m;
}

TEST(DhcpMessage, ReadsServerLeaseTimeAndWins) {
  // Option 53 with value 5 is an acknowledgement. The lone 0 after it is a pad without a length
  // byte, so a parser that reads a length there loses its place. Option 54 is the server, 51 the
  // lease time (0x0e10 = 3600 seconds), 44 two WINS servers in 8 bytes, and 255 the end.
  const auto m = DhcpReply({53, 1, 5, 0, 54, 4, 198, 18, 0, 1, 51, 4, 0, 0, 0x0e, 0x10,
                            44, 8, 198, 18, 0, 4, 198, 18, 0, 5, 255});
  const auto lease = ParseDhcpMessage(m, 1000);
  ASSERT_TRUE(lease);
  EXPECT_EQ(lease->address, A("198.18.0.113"));
  EXPECT_EQ(lease->server, A("198.18.0.1"));
  EXPECT_EQ(lease->wins, (std::vector<uint32_t>{A("198.18.0.4"), A("198.18.0.5")}));
  EXPECT_EQ(lease->obtained, 1000);
  EXPECT_EQ(lease->expires, 1000 + 3600);
  EXPECT_EQ(lease->source, LeaseSource::kDhcpcd);
}

TEST(DhcpMessage, RejectsWhatIsNoLease) {
  struct Case {
    const char* what;
    std::vector<unsigned char> message;
  };
  // The first three cases each change one header or cookie field of the same short reply, so a
  // failure points at the check for that field.
  auto request = DhcpReply({255});
  request[0] = 1;
  auto badCookie = DhcpReply({255});
  badCookie[237] = 0;
  auto noAddress = DhcpReply({255});
  std::fill(noAddress.begin() + 16, noAddress.begin() + 20, 0);
  // Option 54 claims 9 bytes where 2 follow, and in the next case its code is the last byte. The
  // 100-byte message ends before the cookie's offset, 236.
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
  // Two pads come first and no 255 closes the list: options that end exactly with the message are
  // accepted. With no option 51, the 1000 passed in is not used as the time obtained.
  const auto lease = ParseDhcpMessage(DhcpReply({0, 0, 54, 4, 198, 18, 0, 1}), 1000);
  ASSERT_TRUE(lease);
  EXPECT_EQ(lease->server, A("198.18.0.1"));
  EXPECT_EQ(lease->obtained, 0);
  EXPECT_EQ(lease->expires, 0);
}

// The raw string keeps the backslashes of the first line as text. The braces inside the comment
// and the nested ones in lease6 must not upset the matching of blocks.
constexpr const char* kDhclientFile = R"(default-duid "\000\001\000\001";
lease {
  interface "eth0";
  fixed-address 198.18.0.110;
  option dhcp-lease-time 600;
  option dhcp-server-identifier 198.18.0.9;
  expire 5 2026/12/18 11:00:00;
}
lease6 {
  interface "eth0";
  ia-na 1a:2b { iaaddr 2001:db8::1 { max-life 100; } }
}
lease {
  interface "wlan0"; # a comment { with braces }
  fixed-address 198.18.1.20;
  option dhcp-lease-time 7200;
  option netbios-name-servers 198.18.1.4, 198.18.1.5;
  option dhcp-server-identifier 198.18.1.1;
  expire epoch 1797598178;
}
lease {
  interface "eth0";
  fixed-address 198.18.0.111;
  option dhcp-lease-time 3600;
  option netbios-name-servers 198.18.0.4,198.18.0.5;
  option dhcp-server-identifier 198.18.0.1;
  renew 5 2026/12/18 12:20:00;
  expire 5 2026/12/18 12:53:56;
}
)";

TEST(DhclientLeases, LastBlockOfEachInterfaceWins) {
  const auto leases = ParseDhclientLeases(kDhclientFile);
  // Three lease blocks name two interfaces, and the lease6 block adds no entry.
  ASSERT_EQ(leases.size(), 2u);
  EXPECT_EQ(leases[0].first, "eth0");
  const Lease& eth0 = leases[0].second;
  EXPECT_EQ(eth0.address, A("198.18.0.111"));
  EXPECT_EQ(eth0.server, A("198.18.0.1"));
  EXPECT_EQ(eth0.wins, (std::vector<uint32_t>{A("198.18.0.4"), A("198.18.0.5")}));
  // 2026-12-18 12:53:56 GMT.
  EXPECT_EQ(eth0.expires, 1797598436);
  // The block has no start time, so it is worked out as expiry less lease time: 1797594836.
  EXPECT_EQ(eth0.obtained, 1797598436 - 3600);
  EXPECT_EQ(leases[1].first, "wlan0");
  EXPECT_EQ(leases[1].second.expires, 1797598178);
  EXPECT_EQ(leases[1].second.obtained, 1797598178 - 7200);
  EXPECT_EQ(leases[1].second.wins.size(), 2u);
}

TEST(DhclientLeases, BrokenInputGivesNothingUsable) {
  const char* cases[] = {
      "", "lease {", "}}}}", "lease { interface \"eth0\"; }",  // no address
      "lease { interface \"eth0; fixed-address 1.2.3.4; }",        // open quote
      "lease { interface eth0 fixed-address 198.18.0.1 }",         // no statement ends
  };
  for (const char* c : cases) EXPECT_TRUE(ParseDhclientLeases(c).empty()) << c;
  // Month 13, day 40 and hour 99 cost the lease only its expiry; its interface and address still
  // make it an entry.
  const auto odd = ParseDhclientLeases("lease { interface \"eth0\"; fixed-address 198.18.0.1; expire 5 2026/13/40 99:00:00; }");
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(odd[0].second.expires, 0) << "an impossible date is no expiry";
}

TEST(NetworkdLease, ReadsAddressServerAndLifetime) {
  // The text gives a duration but no start, so the time passed in counts as the start: 5000 + 3600
  // = 8600. The server's quotes are not part of its value.
  const auto lease = ParseNetworkdLease(
      "# This is private data. Do not parse.\nADDRESS=198.18.0.120\nNETMASK=255.255.255.0\n"
      "SERVER_ADDRESS=\"198.18.0.1\"\nLIFETIME=3600\nDNS=198.18.0.2 198.18.0.3\n",
      5000);
  ASSERT_TRUE(lease);
  EXPECT_EQ(lease->address, A("198.18.0.120"));
  EXPECT_EQ(lease->server, A("198.18.0.1"));
  EXPECT_EQ(lease->obtained, 5000);
  EXPECT_EQ(lease->expires, 8600);
  EXPECT_TRUE(lease->wins.empty());
  EXPECT_FALSE(ParseNetworkdLease("SERVER_ADDRESS=198.18.0.1\n", 0)) << "no address, no lease";
  // A lifetime that is no number leaves the expiry at 0 without rejecting the lease.
  const auto noLifetime = ParseNetworkdLease("ADDRESS=198.18.0.120\nLIFETIME=soon\n", 5000);
  ASSERT_TRUE(noLifetime);
  EXPECT_EQ(noLifetime->expires, 0);
}

TEST(NetworkManagerLease, ReadsTheDhcp4ConfigOptions) {
  const DhcpOptions options = {{"ip_address", "198.18.0.130"},
                               {"dhcp_server_identifier", "198.18.0.1"},
                               {"netbios_name_servers", "198.18.0.4 198.18.0.5"},
                               {"dhcp_lease_time", "3600"},
                               {"expiry", "1797598436"}};
  const auto lease = LeaseFromNetworkManager(options);
  ASSERT_TRUE(lease);
  EXPECT_EQ(lease->source, LeaseSource::kNetworkManager);
  EXPECT_EQ(lease->server, A("198.18.0.1"));
  EXPECT_EQ(lease->wins, (std::vector<uint32_t>{A("198.18.0.4"), A("198.18.0.5")}));
  EXPECT_EQ(lease->expires, 1797598436);
  EXPECT_EQ(lease->obtained, 1797598436 - 3600);
  EXPECT_FALSE(LeaseFromNetworkManager({{"expiry", "1"}}));
}

TEST(AddressText, OnlyWholeAddressesAndNumbers) {
  EXPECT_EQ(ParseIPv4("198.18.0.1"), A("198.18.0.1"));
  // The trailing space matters: a single address must fill the whole text, while the list parser
  // below accepts spaces around its items.
  for (const char* bad : {"", "198.18.0", "198.18.0.256", "198.18.0.1 ", "::1", "198.18.0.1.2.3.4.5.6"})
    EXPECT_FALSE(ParseIPv4(bad)) << bad;
  // One bad item rejects the whole list, even after a good one.
  EXPECT_FALSE(ParseIPv4List("198.18.0.1, x"));
  EXPECT_EQ(ParseIPv4List(" 198.18.0.1,198.18.0.2 ")->size(), 2u);
  EXPECT_EQ(ParseDecimal("3600"), 3600);
  // The last number exceeds 64 bits and must be refused, not wrapped or clipped.
  for (const char* bad : {"", "-1", "12a", "99999999999999999999"}) EXPECT_FALSE(ParseDecimal(bad)) << bad;
}

}  // namespace
}  // namespace dev::net
