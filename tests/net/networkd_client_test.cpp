// systemd-networkd as device/net finds it: the lease and link state files
// the real networkd wrote in a lab, the .network file its link state names,
// and its requests as networkctl makes them: on a bus served by the test
// with the replies the real networkd gave root and another user, and the
// link taken down and up by a stand-in for the kernel.
#include <gtest/gtest.h>

#include <linux/if.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/net/addresses.h"
#include "device/core/namespaces.h"
#include "tests/net/client_tree.h"
#include "tests/net/fake_system_bus.h"

namespace dev::net::networkd {
namespace {

using net_test::A;
using net_test::ClientTree;
using net_test::FakeSystemBus;
using net_test::Recorded;

// Checks the networkd client in two ways. A table of cases builds a fresh ClientTree for each and
// compares the DhcpHold read back from it. The NetworkdRequests tests then put a FakeSystemBus
// inside the tree and send Renew and Release through the client. Their answers must be set on the
// bus before a request, and the flags and index in eth0_ decide which way the request goes.
// Outcomes are read from the RequestResult, the link switches the runner recorded and the calls
// the bus saw.
constexpr int64_t kWritten = 1797600000;

// Reads the bytes unchanged; a file that did not open reads as an empty string.
std::string RecordedText(const std::string& name) {
  std::ifstream in(Recorded(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A link state as recorded, the .network file it names moved into the tree.
void LinkState(ClientTree& tree, const char* recorded, const std::string& network = RecordedText("networkd/lab.network")) {
  // The file is named by interface index, so the 2 here has to match the one given to
  // tree.Adapter("eth0", 2, ...).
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
      // A null network must not reach the std::string parameter, as building a string from a null
      // pointer is undefined; leaving the argument out takes the recorded lab.network.
      if (c.network) {
        LinkState(tree, c.linkState, c.network);
      } else {
        LinkState(tree, c.linkState);
      }
    }
    const DhcpHold hold = tree.HoldOf(tree.Adapter("eth0", 2, {c.address}));
    EXPECT_EQ(hold.state, c.state) << c.what;
    // The other states carry no lease to compare, so the checks below are for a held one.
    if (hold.state != LeaseState::kHeld) continue;
    EXPECT_EQ(hold.client, &tree.Client("systemd-networkd"));
    EXPECT_EQ(hold.lease.server, A("198.18.0.1"));
    EXPECT_TRUE(hold.lease.wins.empty()) << "networkd keeps no NetBIOS name servers";
    EXPECT_EQ(hold.lease.obtained, kWritten) << "networkd writes the file anew for every lease";
    // The end is counted from the file's time: 1797600000 + 3600 = 1797603600.
    EXPECT_EQ(hold.lease.expires, kWritten + 3600);
  }
}

class NetworkdRequests : public ::testing::Test {
 protected:
  static constexpr const char* kPath = "/org/freedesktop/network1";

  // The directory has to exist before the bus can put its socket there. The link starts up, since
  // a renewal of a link that is down takes another path.
  NetworkdRequests() {
    tree_.Place("networkd/lease", "run/systemd/netif/leases/2");
    LinkState(tree_, "networkd/link");
    std::filesystem::create_directories(tree_.Path("run/dbus"));
    bus_ = std::make_unique<FakeSystemBus>(tree_.Path("run/dbus/system_bus_socket"));
    bus_->Own("org.freedesktop.network1");
    eth0_.link.flags = IFF_UP;
  }
  // networkd serves this process's network namespace (the recorded one
  // served the lab's).
  void InOurNamespace() {
    const auto ours = core::OwnNamespace("net");
    ASSERT_TRUE(ours);
    // The client compares namespaces by inode number, so the reply carries this process's own, as
    // a variant holding a uint64. The last argument ties the answer to the NamespaceId property
    // alone.
    bus_->Answer(kPath, "org.freedesktop.DBus.Properties", "Get",
                 {{"type", "v"}, {"data", {{{"type", "t"}, {"data", static_cast<uint64_t>(ours->inode)}}}}},
                 std::vector<std::string>{"org.freedesktop.network1.Manager", "NamespaceId"});
  }
  // The hold is read anew at each call, so changes a test makes to eth0_ between requests take
  // effect.
  RequestResult Renew() { return Networkd().Renew(eth0_, tree_.HoldOf(eth0_), again_, ClientTree::Later()); }
  RequestResult Release() { return Networkd().Release(eth0_, tree_.HoldOf(eth0_), again_, ClientTree::Later()); }
  DhcpClient& Networkd() { return tree_.Client("systemd-networkd"); }

  // Declared first because eth0_ is initialised from it and the bus socket lies within it; members
  // are destroyed in reverse, so the bus goes before the tree.
  ClientTree tree_;
  std::unique_ptr<FakeSystemBus> bus_;
  Adapter eth0_ = tree_.Adapter("eth0", 2, {"198.18.0.140"});
  std::optional<Command> again_;
};

TEST_F(NetworkdRequests, RenewOnTheBusReleaseTakesTheLinkDownAndRenewBringsItUp) {
  bus_->AnswerAsRecorded("networkd");
  InOurNamespace();
  EXPECT_EQ(Renew(), RequestResult::kAsked);
  EXPECT_EQ(Release(), RequestResult::kAsked);
  eth0_.link.flags = 0;
  EXPECT_EQ(Renew(), RequestResult::kAsked);
  // A link networkd does not know.
  eth0_ = tree_.Adapter("nothing0", 99, {});
  eth0_.link.flags = IFF_UP;
  const RequestResult unknown = Renew();
  EXPECT_EQ(unknown, RequestResult::kFailed);
  EXPECT_EQ(unknown.words, "org.freedesktop.resolve1.NoSuchLink: Link 99 not known");
  // Pairs of interface index and up: the release took link 2 down, the second renewal brought it
  // up. Nothing is switched for index 99, which was already up.
  EXPECT_EQ(tree_.runner.switched, (std::vector<std::pair<uint32_t, bool>>{{2, false}, {2, true}}));
  EXPECT_TRUE(tree_.runner.asked.empty()) << "no networkctl";
  std::vector<std::string> renewals;
  for (const std::string& call : bus_->Calls())
    if (call.starts_with("RenewLink")) renewals.push_back(call);
  EXPECT_EQ(renewals.size(), 2u) << "eth0's and nothing0's; the link down was brought up instead";
}

TEST_F(NetworkdRequests, AnotherUserIsRefusedByNetworkdsPolicyAndByTheKernel) {
  bus_->AnswerAsRecorded("networkd", true);
  InOurNamespace();
  const RequestResult renew = Renew();
  EXPECT_EQ(renew, RequestResult::kNotAuthorized);
  EXPECT_EQ(renew.words, "org.freedesktop.DBus.Error.AccessDenied: Permission denied");
  // Release goes through the kernel's link switch and not the bus, hence kRefused here where the
  // bus refusal above gave kNotAuthorized.
  tree_.runner.switchError = EPERM;
  EXPECT_EQ(Release(), RequestResult::kRefused);
  eth0_.link.flags = 0;
  EXPECT_EQ(Renew(), RequestResult::kRefused);
}

TEST_F(NetworkdRequests, NothingIsAskedOfANetworkdOfAnotherNamespaceOrWithoutABus) {
  bus_->AnswerAsRecorded("networkd", true);  // the lab's namespace
  // InOurNamespace is not called, so the namespace on the bus differs from this process's and both
  // requests stop before any call or switch.
  EXPECT_EQ(Renew(), RequestResult::kNotSupported);
  EXPECT_EQ(Release(), RequestResult::kNotSupported);
  EXPECT_TRUE(tree_.runner.switched.empty());
  bus_.reset();
  std::filesystem::remove(tree_.Path("run/dbus/system_bus_socket"));
  // With the socket gone the namespace cannot be asked at all: the request fails, and the link is
  // still left alone.
  EXPECT_EQ(Release(), RequestResult::kFailed);
  EXPECT_TRUE(tree_.runner.switched.empty());
}

}  // namespace
}  // namespace dev::net::networkd
