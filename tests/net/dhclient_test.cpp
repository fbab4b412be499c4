// dhclient's leases file and its command lines.
#include <gtest/gtest.h>

#include <vector>

#include "device/net/clients/dhclient/dhclient.h"
#include "tests/net/addresses.h"

namespace dev::net::dhclient {
namespace {

using net_test::A;

// Gives literal text and argument lists to dhclient's parsers and compares what they return, with
// no tree, process or file between. ParseLeases turns a whole leases file into pairs of interface
// and lease, the argument functions read or rewrite a running client's command line, and
// PacketSocketInterfaces picks adapter indexes out of a packet table. This sample has two blocks
// for eth0 with one for wlan0 between them, and a lease6 block and braces in a comment that must
// not upset the count of blocks.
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
  const auto leases = ParseLeases(kDhclientFile);
  ASSERT_EQ(leases.size(), 2u);
  EXPECT_EQ(leases[0].first, "eth0");
  const Lease& eth0 = leases[0].second;
  EXPECT_EQ(eth0.address, A("198.18.0.111"));
  EXPECT_EQ(eth0.server, A("198.18.0.1"));
  // The sample parts eth0's servers by a bare comma and wlan0's by a comma and a space; both have
  // to give two addresses.
  EXPECT_EQ(eth0.wins, (std::vector<uint32_t>{A("198.18.0.4"), A("198.18.0.5")}));
  // 2026-12-18 12:53:56 GMT.
  EXPECT_EQ(eth0.expires, 1797598436);
  // The block states no start, so it is the expiry less dhcp-lease-time: 12:53:56 less 3600
  // seconds is 11:53:56.
  EXPECT_EQ(eth0.obtained, 1797598436 - 3600);
  EXPECT_EQ(leases[1].first, "wlan0");
  // This expiry is written as `expire epoch` and a number, which is taken as it stands, while
  // eth0's is a date to be converted.
  EXPECT_EQ(leases[1].second.expires, 1797598178);
  EXPECT_EQ(leases[1].second.obtained, 1797598178 - 7200);
  EXPECT_EQ(leases[1].second.wins.size(), 2u);
}

// A block without an address, or one that never comes to a proper end, gives no lease at all. A
// bad date costs only the expiry, and the address stays usable.
TEST(DhclientLeases, BrokenInputGivesNothingUsable) {
  const char* cases[] = {
      "", "lease {", "}}}}", "lease { interface \"eth0\"; }",  // no address
      "lease { interface \"eth0; fixed-address 1.2.3.4; }",        // open quote
      "lease { interface eth0 fixed-address 198.18.0.1 }",         // no statement ends
  };
  for (const char* c : cases) EXPECT_TRUE(ParseLeases(c).empty()) << c;
  // Month 13, day 40 and hour 99 are each out of range, so none may roll over into a later date.
  const auto odd = ParseLeases("lease { interface \"eth0\"; fixed-address 198.18.0.1; expire 5 2026/13/40 99:00:00; }");
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(odd[0].second.expires, 0) << "an impossible date is no expiry";
}

TEST(DhclientLeases, ExpiryDatesOfEveryKindOfMonth) {
  struct Case {
    const char* expire;
    int64_t seconds;  // 0: no expiry
  };
  // The digit before each date is a weekday and takes no part in the result. The rows around the
  // leap day check each other: from 2028/02/29 12:00:00 to 2028/03/01 00:00:00 is half a day, and
  // 1835481600 less 1835438400 is 43200.
  const Case cases[] = {
      {"4 2026/01/01 00:00:00", 1767225600},
      {"6 2026/02/28 23:59:59", 1772323199},
      {"2 2028/02/29 12:00:00", 1835438400},  // a leap day
      {"3 2028/03/01 00:00:00", 1835481600},
      {"3 2026/07/15 08:30:05", 1784104205},
      {"4 2026/12/31 23:59:59", 1798761599},
      {"1 2100/03/01 00:00:00", 4107542400},  // 2100 is no leap year
      {"2 2038/01/19 03:14:08", 2147483648},  // past the 32-bit clock
      {"0 2026/02/29 00:00:00", 0},           // 2026 has none
      {"0 2026/04/31 00:00:00", 0},
  };
  for (const Case& c : cases) {
    const auto leases = ParseLeases(std::string("lease { interface \"eth0\"; fixed-address 198.18.0.1; expire ") +
                                    c.expire + "; }");
    // The lease has to be there even for the impossible dates, where only its expiry is 0.
    ASSERT_EQ(leases.size(), 1u) << c.expire;
    EXPECT_EQ(leases[0].second.expires, c.seconds) << c.expire;
  }
}

// Whatever is neither an option nor an option's value is an interface, so the reader has to know
// which options take one. Were -i thought to take a value, it would swallow -pf, and the pid
// file's path would pass for an interface. In the same way A=eth1 belongs to -e and 30 to
// --timeout.
TEST(DhclientArguments, InterfacesAndLeaseFileWhereverTheyStand) {
  struct Case {
    Command argv;
    std::vector<std::string> interfaces;
    std::string leaseFile;
  };
  const Case cases[] = {
      {{"/usr/sbin/dhclient", "-1", "-sf", "/x/script", "-lf", "/var/lib/dhcp/dhclient.eth0.leases", "-pf",
        "/run/dhclient.eth0.pid", "eth0"},
       {"eth0"},
       "/var/lib/dhcp/dhclient.eth0.leases"},
      // ifupdown's form: -i and -I take no value, -df does.
      {{"/sbin/dhclient", "-4", "-v", "-i", "-pf", "/run/dhclient.eth0.pid", "-I", "-df", "/var/lib/dhcp/d6", "eth0"},
       {"eth0"},
       ""},
      {{"/sbin/dhclient", "eth0", "-e", "A=eth1", "wlan0", "--timeout", "30"}, {"eth0", "wlan0"}, ""},
      {{"/sbin/dhclient"}, {}, ""},
      {{"/sbin/dhclient", "-lf"}, {}, ""},  // an option whose value is missing
  };
  for (const Case& c : cases) {
    const Arguments a = ReadArguments(c.argv);
    // The argument count serves as the row's name in a failure: 9, 10, 7, 1 and 2 are all
    // different.
    EXPECT_EQ(a.interfaces, c.interfaces) << c.argv.size();
    EXPECT_EQ(a.leaseFile, c.leaseFile) << c.argv.size();
  }
}

// Options that keep the client in the foreground or make it stop or release (-d, -nw, -r, -x) are
// left out of a restart, while -v, the script and the pid file stay. With -r kept, the start would
// be one more release.
TEST(DhclientArguments, StartedAgainAsADaemonAndStoppedQuietly) {
  const Command running = {"/usr/sbin/dhclient", "-d", "-v", "-sf", "/x/script", "-pf", "/run/p", "-nw", "eth0"};
  EXPECT_EQ(RestartArguments(running), (Command{"/usr/sbin/dhclient", "-v", "-sf", "/x/script", "-pf", "/run/p", "eth0"}));
  EXPECT_EQ(RestartArguments({"/usr/sbin/dhclient", "-r", "-x", "eth0"}), (Command{"/usr/sbin/dhclient", "eth0"}));
  // The stop finds the client by its pid file and runs no script of its.
  EXPECT_EQ(QuietStop(running, "/usr/bin/true"),
            (Command{"/usr/sbin/dhclient", "-x", "-sf", "/usr/bin/true", "-v", "-pf", "/run/p", "eth0"}));
  // A value that looks like a flag stays with its option.
  EXPECT_EQ(RestartArguments({"/usr/sbin/dhclient", "-e", "-d", "eth0"}), (Command{"/usr/sbin/dhclient", "-e", "-d", "eth0"}));
}

TEST(DhclientPacketSockets, RootsInterfacesOnly) {
  // Iface is the fifth column and User the eighth. Neither the socket's type nor its protocol
  // matters, as the rows for 2 and 7 differ in both.
  const char* table =
      "sk               RefCnt Type Proto  Iface R Rmem   User   Inode\n"
      "0000000044e82dfb 3      3    0003   2     1 0      0      9409665\n"
      "000000000e1ab20c 3      3    88cc   3     1 0      998    9436556\n"  // networkd's, not root's
      "000000005d99c06d 3      2    0800   7     1 0      0      9450860\n"
      "00000000000000ff 3      3    0003   0     1 0      0      9450861\n"  // bound to no interface
      "broken line\n";
  // Of five rows two are left: the row for 3 belongs to user 998, the one for 0 names no
  // interface, and the broken line is passed over without ending the read.
  EXPECT_EQ(PacketSocketInterfaces(table), (std::vector<uint32_t>{2, 7}));
  EXPECT_TRUE(PacketSocketInterfaces("").empty());
}

}  // namespace
}  // namespace dev::net::dhclient
