// ConnMan as device/net finds it: its services on a system bus served by
// the test with the replies ConnMan 1.41 gave in a lab
// (fixtures/connman/GetServices*.json), and its requests, Connect and
// Disconnect of the adapter's service.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/net/addresses.h"
#include "tests/net/client_tree.h"
#include "tests/net/fake_system_bus.h"

namespace dev::net {
namespace {

using net_test::ClientTree;
using net_test::FakeSystemBus;
using net_test::Fixture;

constexpr const char* kService = "/net/connman/service/ethernet_1e7538dc9305_cable";

nlohmann::json Services(const std::string& fixture) { return net_test::JsonOf(Fixture("connman/" + fixture)); }

// The first service's properties of a reply, to be changed.
nlohmann::json& Properties(nlohmann::json& reply) { return reply["data"][0][0][1]; }

class ConnmanTree : public ::testing::Test {
 protected:
  ConnmanTree() {
    std::filesystem::create_directories(tree_.Path("run/dbus"));
    std::filesystem::create_directories(tree_.Path("var/lib/connman"));
    bus_ = std::make_unique<FakeSystemBus>(tree_.Path("run/dbus/system_bus_socket"));
    bus_->Own("net.connman");
  }

  void Answer(const nlohmann::json& reply) { bus_->Answer("/", "net.connman.Manager", "GetServices", reply); }
  DhcpClient& Connman() { return tree_.Client("ConnMan"); }

  ClientTree tree_;
  std::unique_ptr<FakeSystemBus> bus_;
};

TEST_F(ConnmanTree, TheAdaptersServiceTellsTheHold) {
  struct Case {
    const char* what;
    nlohmann::json reply;
    const char* name;
    const char* address;  // the adapter's; nullptr: none
    LeaseState state;
  };
  nlohmann::json manual = Services("GetServices.json");
  Properties(manual)["IPv4.Configuration"]["data"]["Method"]["data"] = "manual";
  Properties(manual)["IPv4"]["data"]["Method"]["data"] = "manual";
  nlohmann::json linkLocal = Services("GetServices-disconnected.json");
  Properties(linkLocal)["IPv4"]["data"] = {{"Method", {{"type", "s"}, {"data", "auto"}}},
                                           {"Address", {{"type", "s"}, {"data", "198.18.0.100"}}}};
  const Case cases[] = {
      {"connected, its lease on the adapter", Services("GetServices.json"), "eth0", "198.18.0.100", LeaseState::kHeld},
      {"disconnected (released)", Services("GetServices-disconnected.json"), "eth0", nullptr,
       LeaseState::kManagedWithoutLease},
      {"connected with an address the adapter lost", Services("GetServices.json"), "eth0", "198.18.0.99",
       LeaseState::kManagedWithoutLease},
      {"an address ConnMan set itself, DHCP still configured", linkLocal, "eth0", "198.18.0.100",
       LeaseState::kManagedWithoutLease},
      {"configured by hand", manual, "eth0", "198.18.0.100", LeaseState::kNotManaged},
      {"another interface", Services("GetServices.json"), "eth1", "198.18.0.100", LeaseState::kNotManaged},
  };
  for (const Case& c : cases) {
    Answer(c.reply);
    const Adapter adapter =
        c.address ? tree_.Adapter(c.name, 2, {c.address}) : tree_.Adapter(c.name, 2, {});
    const DhcpHold hold = tree_.HoldOf(adapter);
    EXPECT_EQ(hold.state, c.state) << c.what;
    if (hold.state != LeaseState::kNotManaged) {
      EXPECT_EQ(hold.client, &Connman()) << c.what;
    }
  }
  EXPECT_EQ(bus_->Calls().back(), "GetServices /");
}

// ConnMan tells no server, WINS servers or times: none is made up.
TEST_F(ConnmanTree, ALeaseIsItsAddressAndNothingMadeUp) {
  Answer(Services("GetServices.json"));
  net_test::ExpectTheAddressAlone(tree_.HoldOf(tree_.Adapter("eth0", 2, {"198.18.0.100"})), "198.18.0.100",
                                  "connected");
}

// ConnMan's service tells no lease time, of an infinite lease
// (fixtures/connman/infinite-*) as of any other: one of no known length.
TEST_F(ConnmanTree, ALeaseOfAnyLengthIsOneOfNoKnownLength) {
  for (const std::string server : {"dnsmasq", "kea", "dhcpd"}) {
    const nlohmann::json service = net_test::JsonOf(Fixture("connman/infinite-" + server));
    const std::string address = service["IPv4"]["Address"];
    nlohmann::json reply = Services("GetServices.json");
    Properties(reply)["IPv4"]["data"]["Address"]["data"] = address;
    Answer(reply);
    net_test::ExpectTheAddressAlone(tree_.HoldOf(tree_.Adapter("eth0", 2, {address.c_str()})), address, server);
  }
}

TEST_F(ConnmanTree, NoConnectionWhereConnmanCannotBe) {
  Answer(Services("GetServices.json"));
  std::filesystem::remove(tree_.Path("var/lib/connman"));
  EXPECT_EQ(tree_.HoldOf(tree_.Adapter("eth0", 2, {"198.18.0.100"})).state, LeaseState::kNotManaged);
  EXPECT_EQ(bus_->Connections(), 0);
}

// No renewal in place; Disconnect releases, Connect gets a lease again,
// both on the adapter's service.
TEST_F(ConnmanTree, ReleaseDisconnectsAndRenewConnectsTheService) {
  const nlohmann::json done = {{"type", ""}, {"data", nlohmann::json::array()}};
  bus_->Answer(kService, "net.connman.Service", "Disconnect", done);
  const Adapter eth0 = tree_.Adapter("eth0", 2, {"198.18.0.100"});
  const Adapter released = tree_.Adapter("eth0", 2, {});
  std::optional<Command> again;
  Answer(Services("GetServices.json"));
  EXPECT_EQ(Connman().Renew(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kNotSupported);
  EXPECT_EQ(Connman().Release(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kAsked);
  EXPECT_FALSE(again) << "ConnMan runs on: nothing to start again";
  Answer(Services("GetServices-disconnected.json"));
  // Connect refused (the bus's error): failed.
  EXPECT_EQ(Connman().Renew(released, tree_.HoldOf(released), again, ClientTree::Later()), RequestResult::kFailed);
  bus_->Answer(kService, "net.connman.Service", "Connect", done);
  EXPECT_EQ(Connman().Renew(released, tree_.HoldOf(released), again, ClientTree::Later()), RequestResult::kAsked);
  std::vector<std::string> requests;
  for (const std::string& call : bus_->Calls())
    if (call.starts_with("Connect") || call.starts_with("Disconnect")) requests.push_back(call);
  EXPECT_EQ(requests, (std::vector<std::string>{"Disconnect " + std::string(kService), "Connect " + std::string(kService),
                                                "Connect " + std::string(kService)}));
  // An adapter no service names: nothing is asked.
  const Adapter eth1 = tree_.Adapter("eth1", 3, {});
  EXPECT_EQ(Connman().Release(eth1, {}, again, ClientTree::Later()), RequestResult::kNotSupported);
  EXPECT_EQ(bus_->Calls().back(), "GetServices /");
}

// Whether this user may ask is ConnMan's policy (or the bus's): its
// refusal comes back as the error it is, and other errors as failures.
TEST_F(ConnmanTree, ARefusalIsTheBusErrorItIs) {
  struct Case {
    const char* error;
    RequestResult::Kind kind;
  };
  const Case cases[] = {
      {"net.connman.Error.PermissionDenied", RequestResult::kNotAuthorized},
      {"org.freedesktop.DBus.Error.AccessDenied", RequestResult::kNotAuthorized},
      {"net.connman.Error.InProgress", RequestResult::kFailed},
  };
  Answer(Services("GetServices.json"));
  const Adapter eth0 = tree_.Adapter("eth0", 2, {"198.18.0.100"});
  std::optional<Command> again;
  for (const Case& c : cases) {
    bus_->Refuse(kService, "net.connman.Service", "Disconnect", c.error, "as the service said");
    const RequestResult result = Connman().Release(eth0, tree_.HoldOf(eth0), again, ClientTree::Later());
    EXPECT_EQ(result.kind, c.kind) << c.error;
    EXPECT_EQ(result.words, std::string(c.error) + ": as the service said");
  }
}

}  // namespace
}  // namespace dev::net
