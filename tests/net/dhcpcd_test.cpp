// dhcpcd's lease records: its lease file and what -U tells any user, and
// the replies of its control socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/net/clients/dhcpcd/control.h"
#include "device/net/clients/dhcpcd/dhcpcd.h"
#include "tests/net/addresses.h"

namespace dev::net::dhcpcd {
namespace {

using net_test::A;

// A BOOTP reply for 198.18.0.113 with the given options after the cookie.
std::vector<unsigned char> DhcpReply(std::vector<unsigned char> options) {
  // The options start at byte 240, after the 236-byte fixed header and the four cookie bytes.
  // Everything not set below stays zero, and no end option is added, so a caller that wants one
  // passes 255 itself.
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
  // Each option is a code, a length and that many bytes, except the single 0 after option 53, a
  // pad with no length byte that the parser must step over. Option 51 holds its seconds in network
  // order: 0x0e10 is 14 * 256 + 16 = 3600. Option 44 is 8 bytes long and so carries two addresses.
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

// The first three cases each spoil one field of a reply, the next two have a broken option list,
// and the last is shorter than the 240 bytes before the options.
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
  // In the overrun case option 54 claims 9 bytes while only 2 follow; in the one after it the
  // message ends right behind the option code.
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

// With no option 51 both times stay 0, even though the caller passes 1000 as the current time. The
// options also end without a 255, so reaching the end of the message has to count as a normal end.
TEST(DhcpMessage, WithoutLeaseTimeLeavesTimesToTheKernel) {
  const auto lease = ParseDhcpMessage(DhcpReply({0, 0, 54, 4, 198, 18, 0, 1}), 1000);
  ASSERT_TRUE(lease);
  EXPECT_EQ(lease->server, A("198.18.0.1"));
  EXPECT_EQ(lease->obtained, 0);
  EXPECT_EQ(lease->expires, 0);
}

// A frame of what dhcpcd -4 -U eth0 told nobody in the namespace lab.
const std::string kBound(
    "reason=BOUND\0interface=eth0\0protocol=dhcp\0new_ip_address=198.18.0.125\0new_subnet_cidr=24\0"
    "new_network_number=198.18.0.0\0new_subnet_mask=255.255.255.0\0new_routers=198.18.0.1\0"
    "new_domain_name_servers=198.18.0.2 198.18.0.3\0new_broadcast_address=198.18.0.255\0"
    "new_netbios_name_servers=198.18.0.4 198.18.0.5\0new_dhcp_lease_time=3600\0new_dhcp_message_type=5\0"
    "new_dhcp_server_identifier=198.18.0.1\0new_dhcp_renewal_time=1800\0new_dhcp_rebinding_time=3150\0",
    443);

// The expiry is the time passed in plus new_dhcp_lease_time: 1000 + 3600 = 4600. The frame's
// length of 443 is given by hand because the variables are split by zero bytes, and a plain C
// string would stop at the first; a change to the text must change the number too.
TEST(DhcpcdDump, ReadsTheLeaseAsAnyUserIsTold) {
  const std::string frames[] = {kBound};
  const auto lease = ParseDump(frames, 1000);
  ASSERT_TRUE(lease);
  EXPECT_EQ(lease->address, A("198.18.0.125"));
  EXPECT_EQ(lease->server, A("198.18.0.1"));
  EXPECT_EQ(lease->wins, (std::vector<uint32_t>{A("198.18.0.4"), A("198.18.0.5")}));
  EXPECT_EQ(lease->obtained, 1000);
  EXPECT_EQ(lease->expires, 4600);
}

TEST(DhcpcdDump, OnlyTheDhcpv4FrameIsTheLease) {
  using namespace std::string_literals;
  // A daemon for both families tells the link and DHCPv6 too.
  const std::string frames[] = {"reason=CARRIER\0interface=eth0\0protocol=link\0new_ip_address=198.18.0.9\0"s,
                                "reason=BOUND6\0protocol=dhcp6\0new_dhcp6_server_id=x\0"s,
                                "reason=BOUND\0protocol=dhcp\0new_ip_address=198.18.0.128\0"
                                "new_dhcp_server_identifier=198.18.0.1"s};
  const auto lease = ParseDump(frames, 1000);
  ASSERT_TRUE(lease);
  EXPECT_EQ(lease->address, A("198.18.0.128"));
  EXPECT_EQ(lease->server, A("198.18.0.1")) << "the last variable needs no zero byte after it";
  EXPECT_EQ(lease->expires, 0) << "no lease time, none made up";
  // In order: no frames at all, an address from the link only, an address that doesn't parse, and
  // the protocol and address spread over two frames, which must not be joined into one lease.
  const std::vector<std::string> none[] = {{},
                                           {"reason=CARRIER\0protocol=link\0new_ip_address=198.18.0.9\0"s},
                                           {"reason=BOUND\0protocol=dhcp\0new_ip_address=not-an-address\0"s},
                                           {"protocol=dhcp"s, "new_ip_address=198.18.0.9"s}};
  for (const auto& f : none) EXPECT_FALSE(ParseDump(f, 1000)) << (f.empty() ? "" : f[0]);
}

// A frame as dhcpcd writes it: its length, then its bytes.
std::string Frame(const std::string& bytes) {
  const size_t n = bytes.size();
  // The length goes out as the raw bytes of a size_t, so its width and byte order are those of the
  // machine running the test.
  return std::string(reinterpret_cast<const char*>(&n), sizeof n) + bytes;
}

std::string Count(size_t n) { return std::string(reinterpret_cast<const char*>(&n), sizeof n); }

// The explicit 6 keeps the zero byte that ends the version text inside the frame.
const std::string kVersion = Frame(std::string("9.4.1\0", 6));

TEST(DhcpcdReply, IsWholeOnlyWithTheVersionAfterIt) {
  using State = Reply::State;
  // A dump is a count of frames, the frames, then the version frame. With an 8-byte size_t that
  // makes 8 + (8 + 443) + (8 + 6) = 473 bytes, so the loop tries cuts from 0 to 472.
  const std::string dump = Count(1) + Frame(kBound) + kVersion;
  // Every cut short of the end is a reply still to come.
  for (size_t cut = 0; cut < dump.size(); ++cut)
    ASSERT_EQ(SplitReply(dump.substr(0, cut), Asking::kDump).state, State::kPartial) << cut;
  const Reply whole = SplitReply(dump, Asking::kDump);
  EXPECT_EQ(whole.state, State::kComplete);
  EXPECT_EQ(whole.dump, std::vector<std::string>{kBound});

  struct Case {
    const char* what;
    std::string bytes;
    Asking asking;
    State state;
  };
  // An action's reply has no count and is the version frame alone. The last two rows must be
  // refused on the number itself: waiting for the announced frames or bytes would leave the reply
  // partial instead of malformed.
  const Case cases[] = {
      {"a dump with no lease to tell", Count(0) + kVersion, Asking::kDump, State::kComplete},
      {"an action's reply", kVersion, Asking::kAction, State::kComplete},
      {"a dump's count alone", Count(0), Asking::kDump, State::kPartial},
      {"bytes after the reply", kVersion + "x", Asking::kAction, State::kMalformed},
      {"more frames than a dump holds", Count(1000) + kVersion, Asking::kDump, State::kMalformed},
      {"a frame longer than any lease", Count(size_t{1} << 40), Asking::kAction, State::kMalformed},
  };
  for (const Case& c : cases) {
    const Reply r = SplitReply(c.bytes, c.asking);
    EXPECT_EQ(r.state, c.state) << c.what;
    // Holds for the complete rows as well, since the version frame is not handed out as part of
    // the dump.
    EXPECT_TRUE(r.dump.empty()) << c.what;
  }
}

}  // namespace
}  // namespace dev::net::dhcpcd
