// systemd-networkd's state files and .network files.
#include <gtest/gtest.h>

#include <vector>

#include "device/net/clients/networkd/networkd.h"
#include "tests/net/addresses.h"

namespace dev::net::networkd {
namespace {

using net_test::A;

// Tries the parsers of networkd's files on short literal texts, with no tree and no bus.
// ParseLease yields a file without a start time, and ObtainedAt supplies it: 5000 with
// LIFETIME=3600 ends at 8600. NetworkFiles takes the paths out of a link state, and AsksForDhcp4
// is then meant for those files in turn, each given the answer so far.
TEST(NetworkdLease, ReadsAddressServerAndLifetime) {
  const auto file = ParseLease(
      "# This is private data. Do not parse.\nADDRESS=198.18.0.120\nNETMASK=255.255.255.0\n"
      "SERVER_ADDRESS=\"198.18.0.1\"\nLIFETIME=3600\nDNS=198.18.0.2 198.18.0.3\n");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->leaseTime, 3600);
  const Lease lease = file->ObtainedAt(5000);
  EXPECT_EQ(lease.address, A("198.18.0.120"));
  EXPECT_EQ(lease.server, A("198.18.0.1"));
  EXPECT_EQ(lease.obtained, 5000);
  EXPECT_EQ(lease.expires, 8600);
  EXPECT_TRUE(lease.wins.empty());
  EXPECT_FALSE(ParseLease("SERVER_ADDRESS=198.18.0.1\n")) << "no address, no lease";
  // A lifetime that is no number does not spoil the lease: leaseTime stays empty and the end is 0,
  // not 5000.
  const auto noLifetime = ParseLease("ADDRESS=198.18.0.120\nLIFETIME=soon\n");
  ASSERT_TRUE(noLifetime);
  EXPECT_FALSE(noLifetime->leaseTime);
  EXPECT_EQ(noLifetime->ObtainedAt(5000).expires, 0);
}

TEST(NetworkdLinkState, NetworkFileThenItsDropIns) {
  const char* state =
      "# This is private data. Do not parse.\nADMIN_STATE=configured\n"
      "NETWORK_FILE=/etc/systemd/network/lab.network\n"
      "NETWORK_FILE_DROPINS=\"/etc/systemd/network/lab.network.d/a.conf\" \"/run/systemd/network/lab.network.d/b.conf\"\n";
  // The order counts: the main file comes first and the drop-ins follow as listed, so that a later
  // file can overrule an earlier one.
  EXPECT_EQ(NetworkFiles(state), (std::vector<std::string>{"/etc/systemd/network/lab.network",
                                                            "/etc/systemd/network/lab.network.d/a.conf",
                                                            "/run/systemd/network/lab.network.d/b.conf"}));
  EXPECT_TRUE(NetworkFiles("ADMIN_STATE=unmanaged\nOPER_STATE=carrier\n").empty());
}

TEST(NetworkdNetworkFile, DhcpForIpv4ByTheLastWordOnIt) {
  struct Case {
    const char* file;
    // The answer from the files read earlier, and the answer after this one. A file silent on DHCP
    // passes the first through unchanged.
    bool before, asks;
  };
  const Case cases[] = {
      {"[Match]\nName=eth0\n\n[Network]\nDHCP=ipv4\n", false, true},
      {"[Network]\n  DHCP = yes\n", false, true},
      {"[Network]\nDHCP=ipv6\n", false, false},
      {"[Network]\nDHCP=no\n", true, false},  // a drop-in turns it off
      {"[Network]\nAddress=198.18.0.5/24\n", true, true},  // says nothing about it
      {"[DHCPv4]\nDHCP=yes\n", false, false},  // not in [Network]
      {"[Network]\nDHCPServer=yes\n", false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(AsksForDhcp4(c.file, c.before), c.asks) << c.file;
}

}  // namespace
}  // namespace dev::net::networkd
