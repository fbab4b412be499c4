// NetworkManager as device/net finds it: its objects on a system bus served
// by the test with the replies the real NetworkManager gave in a lab, and
// its requests through nmcli, answered as the real nmcli ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/net/addresses.h"
#include "tests/net/client_tree.h"
#include "tests/net/fake_system_bus.h"

namespace dev::net {
namespace {

using net_test::A;
using net_test::ClientTree;
using net_test::FakeSystemBus;
using net_test::Recorded;

constexpr const char* kService = "org.freedesktop.NetworkManager";

nlohmann::json Objects(const std::string& recorded) {
  std::ifstream in(Recorded("networkmanager/" + recorded));
  return nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

class NetworkManagerTree : public ::testing::Test {
 protected:
  NetworkManagerTree() {
    std::filesystem::create_directories(tree_.Path("run/dbus"));
    std::filesystem::create_directories(tree_.Path("run/NetworkManager"));
    bus_ = std::make_unique<FakeSystemBus>(tree_.Path("run/dbus/system_bus_socket"));
    bus_->Own(kService);
    tree_.Program("usr/bin/nmcli");
    tree_.AnswerAsRecorded("networkmanager");
  }

  void Answer(const std::string& recorded) {
    bus_->Answer("/org/freedesktop", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", Objects(recorded));
  }
  DhcpClient& NetworkManager() { return tree_.Client("NetworkManager"); }

  ClientTree tree_;
  std::unique_ptr<FakeSystemBus> bus_;
};

TEST_F(NetworkManagerTree, TheDevicesStateAndItsDhcp4ConfigTellTheHold) {
  struct Case {
    const char* what;
    const char* recorded;
    const char* address;
    LeaseState state;
  };
  const Case cases[] = {
      {"activated with a lease", "managed-objects.json", "198.18.0.104", LeaseState::kHeld},
      {"a lease for an address the adapter does not hold", "managed-objects.json", "198.18.0.99",
       LeaseState::kNotManaged},
      {"disconnected", "managed-objects-disconnected.json", "198.18.0.104", LeaseState::kNotManaged},
      {"still asking for a lease", "managed-objects-asking.json", "198.18.0.104", LeaseState::kManagedWithoutLease},
  };
  for (const Case& c : cases) {
    Answer(c.recorded);
    const DhcpHold hold = tree_.HoldOf(tree_.Adapter("eth0", 2, {c.address}));
    EXPECT_EQ(hold.state, c.state) << c.what;
    if (hold.state != LeaseState::kNotManaged) {
      EXPECT_EQ(hold.client, &NetworkManager()) << c.what;
    }
  }
  EXPECT_EQ(bus_->Calls().back(), "GetManagedObjects /org/freedesktop");
}

TEST_F(NetworkManagerTree, AHeldLeaseHasItsServerWinsAndTimes) {
  Answer("managed-objects.json");
  const DhcpHold hold = tree_.HoldOf(tree_.Adapter("eth0", 2, {"198.18.0.104"}));
  ASSERT_EQ(hold.state, LeaseState::kHeld);
  EXPECT_EQ(hold.lease.server, A("198.18.0.1"));
  EXPECT_EQ(hold.lease.wins, (std::vector<uint32_t>{A("198.18.0.4"), A("198.18.0.5")}));
  EXPECT_EQ(hold.lease.expires, 1797661018);
  EXPECT_EQ(hold.lease.obtained, 1797661018 - 3600);
}

TEST_F(NetworkManagerTree, NoConnectionWhereNetworkManagerCannotBe) {
  Answer("managed-objects.json");
  // An adapter without an address has no lease to look for.
  EXPECT_EQ(tree_.HoldOf(tree_.Adapter("eth0", 2, {})).state, LeaseState::kNotManaged);
  EXPECT_EQ(bus_->Connections(), 0);
  // Without its run-time directory NetworkManager does not run here.
  std::filesystem::remove(tree_.Path("run/NetworkManager"));
  EXPECT_EQ(tree_.HoldOf(tree_.Adapter("eth0", 2, {"198.18.0.104"})).state, LeaseState::kNotManaged);
  EXPECT_EQ(bus_->Connections(), 0);
}

TEST_F(NetworkManagerTree, ABusWithoutNetworkManagerIsAskedNothingElse) {
  FakeSystemBus empty(tree_.Path("run/dbus/other_socket"));
  bus_.reset();
  std::filesystem::rename(tree_.Path("run/dbus/other_socket"), tree_.Path("run/dbus/system_bus_socket"));
  EXPECT_EQ(tree_.HoldOf(tree_.Adapter("eth0", 2, {"198.18.0.104"})).state, LeaseState::kNotManaged);
  EXPECT_EQ(empty.Calls(), (std::vector<std::string>{"Hello /org/freedesktop/DBus", "NameHasOwner /org/freedesktop/DBus"}));
}

TEST_F(NetworkManagerTree, RenewConnectsAnAdapterWithoutLeaseAndReleaseDisconnects) {
  const Adapter eth0 = tree_.Adapter("eth0", 2, {"198.18.0.104"});
  std::optional<Command> again;
  Answer("managed-objects.json");
  // No renewal in place: nothing is asked.
  EXPECT_EQ(NetworkManager().Renew(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kNotSupported);
  EXPECT_TRUE(tree_.runner.asked.empty());
  // nmcli gave up on a connection that found no server.
  EXPECT_EQ(NetworkManager().Renew(eth0, DhcpHold::WithoutLease(NetworkManager()), again, ClientTree::Later()),
            RequestResult::kFailed);
  EXPECT_EQ(NetworkManager().Release(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kAsked);
  EXPECT_EQ(tree_.runner.asked, (std::vector<Command>{{"/usr/bin/nmcli", "--wait", "9", "device", "connect", "eth0"},
                                                      {"/usr/bin/nmcli", "device", "disconnect", "eth0"}}));
  std::filesystem::remove(tree_.Path("usr/bin/nmcli"));
  EXPECT_EQ(NetworkManager().Release(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()),
            RequestResult::kNotSupported);
}

}  // namespace
}  // namespace dev::net
