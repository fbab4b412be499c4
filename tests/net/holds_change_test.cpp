// Whether a client's holds may have changed, which decides whether the
// records are laid again: quiet sources say no, any change says yes once;
// and a state that looks once sets up nothing to keep it current.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "device/net/current_adapters.h"
#include "device/net/kernel_mirror.h"
#include "device/net/lease_search.h"
#include "platform/iphelper.h"
#include "tests/case_name.h"
#include "tests/net/client_tree.h"
#include "tests/net/open_handles.h"

namespace net_test {
namespace {

namespace fs = std::filesystem;

struct FolderCase {
  const char* client;
  const char* file;  // in the tree, in a folder the client reads
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.file; }

class ClientFolders : public testing::TestWithParam<FolderCase> {};

TEST_P(ClientFolders, AFileWrittenIsAChangeToldOnce) {
  ClientTree tree;
  const std::string folder = fs::path(GetParam().file).parent_path().string();
  fs::create_directories(tree.Path(folder));
  dev::net::DhcpClient& client = tree.Client(GetParam().client);
  EXPECT_TRUE(client.MayHaveChanged()) << "never asked before";
  EXPECT_FALSE(client.MayHaveChanged()) << "nothing changed";
  tree.Write(GetParam().file, "x");
  EXPECT_TRUE(client.MayHaveChanged());
  EXPECT_FALSE(client.MayHaveChanged());
  // A folder that cannot be watched any more (gone) is listed at every
  // look: going is a change, staying gone none.
  fs::remove_all(tree.Path(folder));
  EXPECT_TRUE(client.MayHaveChanged());
  EXPECT_FALSE(client.MayHaveChanged());
}

INSTANTIATE_TEST_SUITE_P(
    EveryFolder, ClientFolders,
    testing::Values(FolderCase{"dhcpcd", "var/lib/dhcpcd/eth0.lease"}, FolderCase{"dhcpcd", "run/dhcpcd/eth0.pid"},
                    FolderCase{"dhclient", "var/lib/dhcp/dhclient.eth0.leases"},
                    FolderCase{"dhclient", "var/lib/dhclient/dhclient.leases"},
                    FolderCase{"systemd-networkd", "run/systemd/netif/leases/2"},
                    FolderCase{"systemd-networkd", "run/systemd/netif/links/2"},
                    FolderCase{"udhcpc", "run/udhcpc.eth0.pid"}),
    test::CaseName());

TEST(HoldsChange, DhclientTellsByThePacketSocketsAndNotByItsProcesses) {
  ClientTree tree;
  dev::net::DhcpClient& dhclient = tree.Client("dhclient");
  EXPECT_TRUE(dhclient.MayHaveChanged());
  EXPECT_FALSE(dhclient.MayHaveChanged());
  // A packet socket on link 2: a dhclient may serve it now.
  tree.Place("dhclient/proc-net-packet", "proc/net/packet");
  EXPECT_TRUE(dhclient.MayHaveChanged());
  EXPECT_FALSE(dhclient.MayHaveChanged());
  // A lookup that had to go through the processes (no lease in the folders
  // for the adapter the socket is on) cannot be told unchanged.
  tree.HoldOf(tree.Adapter("eth0", 2, {"198.18.0.125"}));
  EXPECT_TRUE(dhclient.MayHaveChanged());
  EXPECT_FALSE(dhclient.MayHaveChanged()) << "until a lookup goes through them again";
}

// Another run's release is in the releases file: a change of it may give
// an adapter another hold.
TEST(HoldsChange, TheReleasesFileOfAnotherRunIsAChange) {
  ClientTree tree;
  EXPECT_TRUE(dev::net::HoldsMayHaveChanged(tree.net()));
  EXPECT_FALSE(dev::net::HoldsMayHaveChanged(tree.net()));
  tree.Write(ClientTree::kReleasesFile, "another run's");
  EXPECT_TRUE(dev::net::HoldsMayHaveChanged(tree.net()));
  EXPECT_FALSE(dev::net::HoldsMayHaveChanged(tree.net()));
  fs::remove(tree.Path(ClientTree::kReleasesFile));
  EXPECT_TRUE(dev::net::HoldsMayHaveChanged(tree.net())) << "gone";
  EXPECT_FALSE(dev::net::HoldsMayHaveChanged(tree.net()));
}

// The clients asked over the bus, reachable where their folder is.
TEST(HoldsChange, BusClientsAreUnchangedOnlyWhileTheyCannotBeReached) {
  for (const auto& [name, folder] : {std::pair{"NetworkManager", "run/NetworkManager"},
                                     std::pair{"ConnMan", "var/lib/connman"}}) {
    ClientTree tree;
    dev::net::DhcpClient& client = tree.Client(name);
    EXPECT_TRUE(client.MayHaveChanged()) << name;
    EXPECT_FALSE(client.MayHaveChanged()) << name;
    fs::create_directories(tree.Path(folder));
    EXPECT_TRUE(client.MayHaveChanged()) << name;
    EXPECT_TRUE(client.MayHaveChanged()) << name << ": its bus tells nothing without a question";
    fs::remove(tree.Path(folder));
    EXPECT_TRUE(client.MayHaveChanged()) << name << ": gone since";
    EXPECT_FALSE(client.MayHaveChanged()) << name;
  }
}

TEST(HoldsChange, EveryClientIsAskedEvenAfterOneSaidYes) {
  ClientTree tree;
  fs::create_directories(tree.Path("var/lib/dhcpcd"));
  fs::create_directories(tree.Path("run/systemd/netif/leases"));
  EXPECT_TRUE(dev::net::HoldsMayHaveChanged(tree.net()));
  EXPECT_FALSE(dev::net::HoldsMayHaveChanged(tree.net()));
  tree.Write("var/lib/dhcpcd/eth0.lease", "x");
  tree.Write("run/systemd/netif/leases/2", "x");
  EXPECT_TRUE(dev::net::HoldsMayHaveChanged(tree.net()));
  // The later client took its change in at that question too.
  EXPECT_FALSE(tree.Client("systemd-networkd").MayHaveChanged());
}

// The kernel's tables here are whatever the test's namespace holds: only
// what the state sets up to read them is looked at.
TEST(LookOnce, SetsUpNoWatchAndNoNotificationSocket) {
  for (const dev::net::Looks looks : {dev::net::Looks::kEveryQuery, dev::net::Looks::kOnce}) {
    const int instances = InotifyInstances(), subscribed = SubscribedNetlinkSockets();
    {
      ClientTree tree(looks);
      fs::create_directories(tree.Path("var/lib/dhcpcd"));
      ASSERT_NE(dev::net::CurrentRecords(), nullptr);
      const int more = looks == dev::net::Looks::kOnce ? 0 : 1;
      EXPECT_EQ(InotifyInstances(), instances + more);
      EXPECT_EQ(SubscribedNetlinkSockets(), subscribed + more);
    }
    EXPECT_EQ(InotifyInstances(), instances);
  }
}

// A run that shows no IPv6 reads none; any other reads every address the
// kernel lists (whatever this test's namespace holds).
TEST(LookOnce, WithoutIpv6ReadsNoIpv6Address) {
  std::ifstream listed("/proc/net/if_inet6");
  size_t kernel = 0;
  for (std::string line; std::getline(listed, line);) ++kernel;
  for (const bool ipv6 : {true, false}) {
    dev::net::KernelMirror mirror(dev::net::Looks::kOnce, {"", ipv6});
    const dev::net::MirrorView* view = mirror.Now();
    ASSERT_NE(view, nullptr);
    size_t read = 0;
    for (const auto& [link, addresses] : view->tables.addresses6) read += addresses.size();
    EXPECT_EQ(read, ipv6 ? kernel : 0) << ipv6;
    if (!ipv6) {
      EXPECT_TRUE(view->tables.defaultRoutes6.empty());
    }
    EXPECT_FALSE(view->tables.links.empty()) << "IPv4's tables all the same";
  }
}

// A run that looks once reads the protocol counters once: every section of
// its report counts the same moment.
TEST(LookOnce, ReadsTheProtocolCountersOnce) {
  std::ifstream live("/proc/net/snmp");
  const std::string counters{std::istreambuf_iterator<char>(live), std::istreambuf_iterator<char>()};
  for (const dev::net::Looks looks : {dev::net::Looks::kEveryQuery, dev::net::Looks::kOnce}) {
    ClientTree tree(looks);
    tree.Write("proc/net/snmp", counters);
    MIB_ICMP icmp{};
    ASSERT_EQ(GetIcmpStatistics(&icmp), static_cast<DWORD>(NO_ERROR));
    tree.Write("proc/net/snmp", "");
    EXPECT_EQ(GetIcmpStatistics(&icmp) == NO_ERROR, looks == dev::net::Looks::kOnce);
  }
}

}  // namespace
}  // namespace net_test
