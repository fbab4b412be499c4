// NetworkManager as device/net finds it: its objects on a system bus served
// by the test with the replies the real NetworkManager gave in a lab, and
// its requests on that bus as nmcli makes them, answered as the real one
// answered root and another user (its auth-polkit root-only).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/net/addresses.h"
#include "tests/net/client_tree.h"
#include "tests/net/fake_system_bus.h"

namespace dev::net {
namespace {

using net_test::A;
using net_test::ClientTree;
using net_test::FakeSystemBus;
using net_test::Recorded;

// Feeds the NetworkManager client with GetManagedObjects replies and checks the DhcpHold it makes
// of them, then sends Renew and Release and checks the calls that reach the bus. The fixture sets
// up what the client looks for, a run-time directory and a bus on which the service name is owned,
// and single tests take one of these away. Replies come from recordings or are put together by
// ObjectsAt from one recorded moment. Each test has to set its reply before asking for a hold,
// since the client reads its state from the bus.
constexpr const char* kService = "org.freedesktop.NetworkManager";

nlohmann::json Objects(const std::string& recorded) { return net_test::JsonOf(Recorded("networkmanager/" + recorded)); }

class NetworkManagerTree : public ::testing::Test {
 protected:
  // Both directories come first: the bus needs one for its socket, and the client takes the other
  // as the sign that NetworkManager runs here.
  NetworkManagerTree() {
    std::filesystem::create_directories(tree_.Path("run/dbus"));
    std::filesystem::create_directories(tree_.Path("run/NetworkManager"));
    bus_ = std::make_unique<FakeSystemBus>(tree_.Path("run/dbus/system_bus_socket"));
    bus_->Own(kService);
  }

  // May be called again within a test; the next hold is then read from the new reply.
  void Answer(const std::string& recorded) {
    bus_->Answer("/org/freedesktop", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", Objects(recorded));
  }
  DhcpClient& NetworkManager() { return tree_.Client("NetworkManager"); }

  // Declared before the bus so that it outlives it: the socket lies in this tree.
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
      // The device still has its DHCP client: a DHCP adapter without the
      // lease's address.
      {"a lease for an address the adapter does not hold", "managed-objects.json", "198.18.0.99",
       LeaseState::kManagedWithoutLease},
      {"disconnected", "managed-objects-disconnected.json", "198.18.0.104", LeaseState::kNotManaged},
      {"still asking for a lease", "managed-objects-asking.json", "198.18.0.104", LeaseState::kManagedWithoutLease},
  };
  for (const Case& c : cases) {
    Answer(c.recorded);
    const DhcpHold hold = tree_.HoldOf(tree_.Adapter("eth0", 2, {c.address}));
    EXPECT_EQ(hold.state, c.state) << c.what;
    // An adapter nobody manages has no client to compare.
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
  // Both name servers are expected, in the order of the reply.
  EXPECT_EQ(hold.lease.wins, (std::vector<uint32_t>{A("198.18.0.4"), A("198.18.0.5")}));
  EXPECT_EQ(hold.lease.expires, 1797661018);
  // The start is worked back from the end by the lease time: 1797661018 - 3600 = 1797657418.
  EXPECT_EQ(hold.lease.obtained, 1797661018 - 3600);
}

TEST_F(NetworkManagerTree, NoConnectionWhereNetworkManagerCannotBe) {
  Answer("managed-objects.json");
  // Without its run-time directory NetworkManager does not run here.
  std::filesystem::remove(tree_.Path("run/NetworkManager"));
  EXPECT_EQ(tree_.HoldOf(tree_.Adapter("eth0", 2, {"198.18.0.104"})).state, LeaseState::kNotManaged);
  // The directory is looked at before the bus, so not even a connection is opened.
  EXPECT_EQ(bus_->Connections(), 0);
}

// GetManagedObjects as NetworkManager answered at one moment of the lab's
// lease life (fixtures/networkmanager/seeking.json): eth0's device with
// its state and DHCP4Config, and that config's options.
nlohmann::json ObjectsAt(const nlohmann::json& moment) {
  // Wraps a value as a D-Bus string variant, in the type and data form the recorded replies have.
  const auto text = [](const nlohmann::json& v) { return nlohmann::json{{"type", "s"}, {"data", v}}; };
  // Starts as an empty object because a default json value is null; a config without options must
  // still come out as a dictionary.
  nlohmann::json options = nlohmann::json::object();
  for (const auto& [key, value] : moment["Dhcp4Options"].items()) options[key] = text(value);
  const std::string config = moment["Dhcp4Config"];
  nlohmann::json objects = {
      {"/org/freedesktop/NetworkManager/Devices/2",
       {{"org.freedesktop.NetworkManager.Device",
         {{"Interface", text("eth0")},
          {"State", {{"type", "u"}, {"data", moment["State"]}}},
          {"Dhcp4Config", {{"type", "o"}, {"data", config}}}}}}},
      {config, {{"org.freedesktop.NetworkManager.DHCP4Config", {{"Options", {{"type", "a{sv}"}, {"data", options}}}}}}}};
  // The inner braces make a one-element list: data holds the reply's return values, and the
  // dictionary of objects is the only one.
  return {{"type", "a{oa{sa{sv}}}"}, {"data", {objects}}};
}

// From a lease held to the server gone and the lease run out, the adapter
// stays a DHCP one: NetworkManager keeps the config of the lease that ran
// out while the device stays activated, and then seeks a lease with a new
// config of no options (state 70, no address). No time is made up.
TEST_F(NetworkManagerTree, SeekingALeaseKeepsTheAdapterADhcpOne) {
  const auto moments = net_test::JsonOf(net_test::Fixture("networkmanager/seeking.json"));
  const std::map<std::string, LeaseState> expected = {{"leased", LeaseState::kHeld},
                                                      {"server gone +0 s", LeaseState::kHeld},
                                                      {"server gone +61 s", LeaseState::kManagedWithoutLease},
                                                      {"server gone +105 s", LeaseState::kManagedWithoutLease}};
  // Together with expected.at(name), which throws on an unknown name, this keeps the recording and
  // the table in step when moments are added or dropped.
  ASSERT_EQ(moments.size(), expected.size());
  for (const auto& moment : moments) {
    const std::string name = moment[0];
    bus_->Answer("/org/freedesktop", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", ObjectsAt(moment[2]));
    const auto& addresses = moment[2]["addresses"];
    ASSERT_LE(addresses.size(), 1u);
    const std::string address = addresses.empty() ? "" : addresses[0].get<std::string>();
    // A moment without an address needs an adapter with an empty list, not one holding an empty
    // string.
    const DhcpHold hold =
        tree_.HoldOf(address.empty() ? tree_.Adapter("eth0", 2, {}) : tree_.Adapter("eth0", 2, {address.c_str()}));
    EXPECT_EQ(hold.state, expected.at(name)) << name;
    EXPECT_EQ(hold.client, &NetworkManager()) << name;
    // The end is the same at "leased" and at "server gone +0 s", as nothing renewed the lease in
    // between. From "server gone +61 s" on, both times must be 0 and not left over from the lease
    // that ran out.
    if (hold.state == LeaseState::kHeld) {
      EXPECT_EQ(hold.lease.expires, 1797659544) << name;
      EXPECT_EQ(hold.lease.server, A("198.18.0.1")) << name;
    } else {
      EXPECT_EQ(hold.lease.obtained, 0) << name;
      EXPECT_EQ(hold.lease.expires, 0) << name;
    }
  }
}

TEST_F(NetworkManagerTree, ABusWithoutNetworkManagerIsAskedNothingElse) {
  // Made at a path of its own because the fixture's bus still has the usual one. A listening Unix
  // socket can be renamed and goes on accepting at its new path, so the move below puts this bus
  // in the other's place.
  FakeSystemBus empty(tree_.Path("run/dbus/other_socket"));
  bus_.reset();
  std::filesystem::rename(tree_.Path("run/dbus/other_socket"), tree_.Path("run/dbus/system_bus_socket"));
  EXPECT_EQ(tree_.HoldOf(tree_.Adapter("eth0", 2, {"198.18.0.104"})).state, LeaseState::kNotManaged);
  // The greeting and the question of who owns the name are the whole exchange; without an owner
  // the objects are not asked for.
  EXPECT_EQ(empty.Calls(), (std::vector<std::string>{"Hello /org/freedesktop/DBus", "NameHasOwner /org/freedesktop/DBus"}));
}

TEST_F(NetworkManagerTree, RenewConnectsAnAdapterWithoutLeaseAndReleaseDisconnects) {
  const Adapter eth0 = tree_.Adapter("eth0", 2, {"198.18.0.104"});
  std::optional<Command> again;
  Answer("managed-objects.json");
  bus_->AnswerAsRecorded("networkmanager");
  // No renewal in place: nothing is asked.
  EXPECT_EQ(NetworkManager().Renew(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kNotSupported);
  // Counts the calls so far, so that the list built below starts with the release.
  const size_t calls = bus_->Calls().size();
  EXPECT_EQ(NetworkManager().Release(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kAsked);
  // The hold is passed as one without a lease, which turns the renewal into an activation; with
  // the held lease the same request gave kNotSupported above.
  EXPECT_EQ(NetworkManager().Renew(eth0, DhcpHold::WithoutLease(NetworkManager()), again, ClientTree::Later()),
            RequestResult::kAsked);
  std::vector<std::string> asked;
  // Drops the calls that open a connection or read state and keeps those that make up the
  // requests.
  for (size_t i = calls; i < bus_->Calls().size(); ++i)
    if (!bus_->Calls()[i].starts_with("Hello") && !bus_->Calls()[i].starts_with("NameHasOwner") &&
        !bus_->Calls()[i].starts_with("GetManagedObjects"))
      asked.push_back(bus_->Calls()[i]);
  // Each request first looks up the device by interface name and then acts, so the lookup appears
  // twice.
  EXPECT_EQ(asked, (std::vector<std::string>{"GetDeviceByIpIface /org/freedesktop/NetworkManager",
                                             "Disconnect /org/freedesktop/NetworkManager/Devices/2",
                                             "GetDeviceByIpIface /org/freedesktop/NetworkManager",
                                             "ActivateConnection /org/freedesktop/NetworkManager"}));
  EXPECT_TRUE(tree_.runner.asked.empty()) << "no nmcli";
  // A device NetworkManager does not have.
  const RequestResult unknown =
      NetworkManager().Release(tree_.Adapter("nothing0", 9, {}), DhcpHold::WithoutLease(NetworkManager()), again,
                               ClientTree::Later());
  EXPECT_EQ(unknown, RequestResult::kFailed);
  EXPECT_EQ(unknown.words, "org.freedesktop.NetworkManager.UnknownDevice: No device found for the requested iface.");
}

TEST_F(NetworkManagerTree, AnotherUserIsRefusedByNetworkManagersPolicy) {
  const Adapter eth0 = tree_.Adapter("eth0", 2, {"198.18.0.104"});
  std::optional<Command> again;
  Answer("managed-objects.json");
  // The second argument picks the replies given to a user other than root.
  bus_->AnswerAsRecorded("networkmanager", true);
  const RequestResult release = NetworkManager().Release(eth0, tree_.HoldOf(eth0), again, ClientTree::Later());
  EXPECT_EQ(release, RequestResult::kNotAuthorized);
  EXPECT_EQ(release.words,
            "org.freedesktop.NetworkManager.PermissionDenied: org.freedesktop.NetworkManager.network-control request "
            "failed: not authorized");
  // Activation is refused just as the disconnect was, so neither way of asking depends on the
  // other's outcome.
  EXPECT_EQ(NetworkManager().Renew(eth0, DhcpHold::WithoutLease(NetworkManager()), again, ClientTree::Later()),
            RequestResult::kNotAuthorized);
}

}  // namespace
}  // namespace dev::net
