// systemd-networkd as device/net finds it: the lease and link state files
// the real networkd wrote in a lab, the .network file its link state names,
// and its requests through networkctl, answered as the real one ended.
#include <gtest/gtest.h>

#include <linux/if.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/net/addresses.h"
#include "tests/net/client_tree.h"

namespace dev::net::networkd {
namespace {

using net_test::A;
using net_test::ClientTree;
using net_test::Recorded;

constexpr int64_t kWritten = 1797600000;

std::string RecordedText(const std::string& name) {
  std::ifstream in(Recorded(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A link state as recorded, the .network file it names moved into the tree.
void LinkState(ClientTree& tree, const char* recorded, const std::string& network = RecordedText("networkd/lab.network")) {
  tree.Write("run/systemd/netif/links/2", tree.Rooted(RecordedText(recorded)));
  tree.Write("etc/systemd/network/lab.network", network);
}

TEST(NetworkdLeases, TheLeaseFileOrWhatTheLinksNetworkFileAsks) {
  struct Case {
    const char* what;
    bool lease;
    const char* linkState;  // recorded; none: no file
    const char* network;    // the .network file, when not the lab's
    const char* address;
    LeaseState state;
  };
  const Case cases[] = {
      {"the lab's lease", true, "networkd/link", nullptr, "198.18.0.140", LeaseState::kHeld},
      {"a lease for another address", true, "networkd/link", nullptr, "198.18.0.7", LeaseState::kManagedWithoutLease},
      {"taken down by a release", false, "networkd/link-down", nullptr, "198.18.0.140",
       LeaseState::kManagedWithoutLease},
      {"a link networkd leaves alone", false, "networkd/link-loopback", nullptr, "198.18.0.140",
       LeaseState::kNotManaged},
      {"a .network file without DHCP", false, "networkd/link", "[Match]\nName=eth0\n[Network]\nAddress=198.18.0.9/24\n",
       "198.18.0.140", LeaseState::kNotManaged},
      {"nothing of networkd's", false, nullptr, nullptr, "198.18.0.140", LeaseState::kNotManaged},
  };
  for (const Case& c : cases) {
    ClientTree tree;
    if (c.lease) tree.Place("networkd/lease", "run/systemd/netif/leases/2", kWritten);
    if (c.linkState) {
      if (c.network) {
        LinkState(tree, c.linkState, c.network);
      } else {
        LinkState(tree, c.linkState);
      }
    }
    const DhcpHold hold = tree.HoldOf(tree.Adapter("eth0", 2, {c.address}));
    EXPECT_EQ(hold.state, c.state) << c.what;
    if (hold.state != LeaseState::kHeld) continue;
    EXPECT_EQ(hold.client, &tree.Client("systemd-networkd"));
    EXPECT_EQ(hold.lease.server, A("198.18.0.1"));
    EXPECT_TRUE(hold.lease.wins.empty()) << "networkd keeps no NetBIOS name servers";
    EXPECT_EQ(hold.lease.obtained, kWritten) << "networkd writes the file anew for every lease";
    EXPECT_EQ(hold.lease.expires, kWritten + 3600);
  }
}

TEST(NetworkdRequests, NetworkctlRenewsReleasesByTakingDownAndBringsUpAgain) {
  ClientTree tree;
  tree.Program("usr/bin/networkctl");
  tree.AnswerAsRecorded("networkd");
  tree.Place("networkd/lease", "run/systemd/netif/leases/2");
  LinkState(tree, "networkd/link");
  DhcpClient& networkd = tree.Client("systemd-networkd");
  Adapter eth0 = tree.Adapter("eth0", 2, {"198.18.0.140"});
  eth0.link.flags = IFF_UP;
  std::optional<Command> again;
  EXPECT_EQ(networkd.Renew(eth0, tree.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kAsked);
  EXPECT_EQ(networkd.Release(eth0, tree.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kAsked);
  eth0.link.flags = 0;
  EXPECT_EQ(networkd.Renew(eth0, tree.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kAsked);
  // A link networkctl does not know.
  Adapter other = tree.Adapter("nothing0", 9, {});
  other.link.flags = IFF_UP;
  EXPECT_EQ(networkd.Renew(other, DhcpHold::WithoutLease(networkd), again, ClientTree::Later()), RequestResult::kFailed);
  std::vector<Command> asked;
  for (const auto& r : net_test::RecordedCommands("networkd")) asked.push_back(r.argv);
  EXPECT_EQ(tree.runner.asked, asked);
  std::filesystem::remove(tree.Path("usr/bin/networkctl"));
  EXPECT_EQ(networkd.Release(eth0, tree.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kNotSupported);
}

}  // namespace
}  // namespace dev::net::networkd
