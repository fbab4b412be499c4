// --json from hand-built records: every address and gateway, the lease by
// client, times past 2038 and before 1970, and names that are not UTF-8.
#include "startup/adapter_json.h"

#include "device/net/clients/client.h"
#include "tests/startup/built_adapters.h"

#include <arpa/inet.h>
#include <linux/if_addr.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using dev::net::Adapter;
using dev::net::DhcpClient;
using dev::net::DhcpHold;
using dev::net::Lease;
using test::ClientNamed;
using test::Ip;
using Json = nlohmann::json;

Adapter Ethernet() {
  return test::EthernetWith(
      {{2, Ip("198.18.0.5"), 23}, {2, Ip("198.18.4.7"), 32}, {2, Ip("198.19.0.1"), 0, IFA_F_SECONDARY}});
}

Json Parse(const std::vector<Adapter>& adapters) { return Json::parse(startup::AdaptersJson(adapters)); }

// Written an adapter at a time, the document is laid out as the whole
// list dumped at once would be: two spaces a level, key order kept.
TEST(AdapterJson, LaidOutAsTheWholeListDumpedAtOnce) {
  for (const std::vector<Adapter>& adapters : {std::vector<Adapter>{}, {Ethernet()}, {Ethernet(), Ethernet()}}) {
    const std::string text = startup::AdaptersJson(adapters);
    EXPECT_EQ(text, nlohmann::ordered_json::parse(text).dump(2) + "\n") << adapters.size() << " adapters";
  }
}

TEST(AdapterJson, EveryAddressWithItsPrefixAndMaskAndEveryGatewayWithItsMetric) {
  const Json j = Parse({Ethernet()});
  ASSERT_EQ(j.size(), 1u);
  const Json& a = j[0];
  EXPECT_EQ(a["name"], "eth0");
  EXPECT_EQ(a["index"], 2);
  EXPECT_EQ(a["description"], "eth0, Oribel Ethernet");
  EXPECT_EQ(a["hardware_address"], "02:00:5e:10:00:05");
  // In the kernel's order, whichever the panel shows last.
  EXPECT_EQ(a["addresses"], Json::parse(R"([
      {"address": "198.18.0.5", "prefix_length": 23, "subnet_mask": "255.255.254.0", "secondary": false},
      {"address": "198.18.4.7", "prefix_length": 32, "subnet_mask": "255.255.255.255", "secondary": false},
      {"address": "198.19.0.1", "prefix_length": 0, "subnet_mask": "0.0.0.0", "secondary": true}])"));
  EXPECT_EQ(a["gateways"], Json::parse(R"([{"gateway": "198.18.0.1", "metric": 0},
                                           {"gateway": "198.18.4.1", "metric": 100}])"));
  EXPECT_EQ(a["ipv6_addresses"], Json::parse(R"([{"address": "2001:2::5", "prefix_length": 64, "scope": "global"},
                                                 {"address": "fe80::5", "prefix_length": 64, "scope": "link"}])"));
  EXPECT_EQ(a["ipv6_gateways"], Json::parse(R"([{"gateway": "fe80::1", "metric": 1024}])"));
  // A physical link has no kind.
  EXPECT_TRUE(a["kind"].is_null());
  EXPECT_EQ(a["operstate"], "UP");
  EXPECT_EQ(a["mtu"], 1500);
  EXPECT_EQ(a["dhcp_enabled"], false);
  for (const char* key : {"dhcp_client", "dhcp_server", "lease_obtained", "lease_obtained_seconds",
                          "lease_expires", "lease_expires_seconds", "lease_infinite"})
    EXPECT_TRUE(a[key].is_null()) << key;
  EXPECT_EQ(a["wins_servers"], Json::array());
}

// Each link's kind and operational state as ip names them.
TEST(AdapterJson, KindAndStateAsIpShowsThem) {
  struct Case {
    const char* kind;
    uint8_t state;
    const char* stateText;
  };
  const Case cases[] = {{"veth", 6, "UP"},       {"bridge", 2, "DOWN"},          {"tun", 0, "UNKNOWN"},
                        {"vlan", 3, "LOWERLAYERDOWN"}, {"wireguard", 5, "DORMANT"}, {"dummy", 1, "NOTPRESENT"},
                        {"veth", 4, "TESTING"},  {"veth", 7, "0x7"}};
  for (const Case& c : cases) {
    Adapter a = Ethernet();
    a.link.kind = c.kind;
    a.link.operState = c.state;
    a.link.mtu = 65535;
    const Json j = Parse({a})[0];
    EXPECT_EQ(j["kind"], c.kind);
    EXPECT_EQ(j["operstate"], c.stateText);
    EXPECT_EQ(j["mtu"], 65535);
  }
}

TEST(AdapterJson, TheLeaseByClientWithTimesInUtcAndSeconds) {
  for (const char* client : {"dhcpcd", "dhclient", "systemd-networkd", "NetworkManager"}) {
    Adapter a = Ethernet();
    a.dhcp = DhcpHold::Holding(ClientNamed(client), Lease{Ip("198.18.0.5"), Ip("198.18.0.2"),
                                                         {Ip("198.18.0.3"), Ip("198.18.0.4"), Ip("198.18.0.9")},
                                                         1797590734, 4102444800, false});  // 2026-12-18, and 2100, past the 32-bit clock
    const Json j = Parse({a})[0];
    EXPECT_EQ(j["dhcp_client"], client);
    EXPECT_EQ(j["dhcp_enabled"], true);
    EXPECT_EQ(j["dhcp_server"], "198.18.0.2");
    EXPECT_EQ(j["wins_servers"], Json::parse(R"(["198.18.0.3", "198.18.0.4", "198.18.0.9"])"));
    EXPECT_EQ(j["lease_obtained"], "2026-12-18T10:45:34Z");
    EXPECT_EQ(j["lease_obtained_seconds"], 1797590734);
    EXPECT_EQ(j["lease_expires"], "2100-01-01T00:00:00Z");
    EXPECT_EQ(j["lease_expires_seconds"], 4102444800LL);
  }
  // A lease without a known server, a time obtained the record does not
  // hold (0), and one before 1970.
  Adapter a = Ethernet();
  a.dhcp = DhcpHold::Holding(ClientNamed("dhcpcd"), Lease{Ip("198.18.0.5"), 0, {}, 0, -1, false});
  const Json j = Parse({a})[0];
  EXPECT_TRUE(j["dhcp_server"].is_null());
  EXPECT_TRUE(j["lease_obtained"].is_null());
  EXPECT_TRUE(j["lease_obtained_seconds"].is_null());
  EXPECT_EQ(j["lease_expires"], "1969-12-31T23:59:59Z");
  EXPECT_EQ(j["lease_infinite"], false);
  // A lease that never ends: no expiry, and a field that says so.
  a.dhcp.lease = Lease{Ip("198.18.0.5"), Ip("198.18.0.2"), {}, 1797590734, 0, true};
  const Json infinite = Parse({a})[0];
  EXPECT_EQ(infinite["lease_obtained_seconds"], 1797590734);
  EXPECT_TRUE(infinite["lease_expires"].is_null());
  EXPECT_TRUE(infinite["lease_expires_seconds"].is_null());
  EXPECT_EQ(infinite["lease_infinite"], true);
  // udhcpc and ConnMan tell nothing of the lease's length: neither
  // infinite nor not, and no times.
  for (const char* client : {"udhcpc", "ConnMan"}) {
    Lease addressOnly;
    addressOnly.address = Ip("198.18.0.5");
    a.dhcp = DhcpHold::Holding(ClientNamed(client), addressOnly);
    const Json unknown = Parse({a})[0];
    EXPECT_EQ(unknown["dhcp_enabled"], true) << client;
    for (const char* key : {"dhcp_server", "lease_obtained", "lease_expires", "lease_infinite"})
      EXPECT_TRUE(unknown[key].is_null()) << client << " " << key;
  }
  // A client that manages the adapter without a lease: no times at all.
  a.dhcp = DhcpHold::WithoutLease(ClientNamed("dhclient"));
  const Json managed = Parse({a})[0];
  EXPECT_EQ(managed["dhcp_enabled"], true);
  EXPECT_EQ(managed["dhcp_client"], "dhclient");
  for (const char* key : {"dhcp_server", "lease_obtained", "lease_obtained_seconds", "lease_expires",
                          "lease_expires_seconds", "lease_infinite"})
    EXPECT_TRUE(managed[key].is_null()) << key;
}

TEST(AdapterJson, NamesThatAreNotUtf8OrHoldControlBytesStayValidJson) {
  Adapter a = Ethernet();
  a.link.name = "caf\xc3\xa9";
  a.link.hardwareLength = 0;
  a.description = "Evil\x1b]0;owned\x07\xff" "NIC";
  const std::string text = startup::AdaptersJson({a, Ethernet()});
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << "escaped, never sent as itself";
  const Json j = Json::parse(text);
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0]["name"], "caf\xc3\xa9");
  EXPECT_EQ(j[0]["description"], "Evil\x1b]0;owned\x07\xef\xbf\xbd" "NIC");
  EXPECT_EQ(j[0]["hardware_address"], "");
  EXPECT_EQ(j[1]["name"], "eth0");
  EXPECT_EQ(startup::AdaptersJson({}), "[]\n");
}

// Characters JSON lets stand as themselves but a terminal or a reader
// would take for something else: escaped, and read back as they were;
// other text outside ASCII stays as it is.
TEST(AdapterJson, ControlAndBidirectionalCharactersAreEscaped) {
  struct Case {
    const char* character;
    const char* escape;
  };
  const Case cases[] = {
      {"\x7f", "\\u007f"},         {"\xc2\x80", "\\u0080"},     {"\xc2\x85", "\\u0085"},
      {"\xc2\x9b", "\\u009b"},     {"\xc2\x9f", "\\u009f"},     {"\xd8\x9c", "\\u061c"},
      {"\xe2\x80\x8e", "\\u200e"}, {"\xe2\x80\x8f", "\\u200f"}, {"\xe2\x80\xa8", "\\u2028"},
      {"\xe2\x80\xa9", "\\u2029"}, {"\xe2\x80\xaa", "\\u202a"}, {"\xe2\x80\xae", "\\u202e"},
      {"\xe2\x81\xa6", "\\u2066"}, {"\xe2\x81\xa9", "\\u2069"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escape);
    Adapter a = Ethernet();
    a.link.name = std::string("ab") + c.character + "cd";
    a.description = std::string("Oribel ") + c.character + " NIC";
    const std::string text = startup::AdaptersJson({a});
    EXPECT_EQ(text.find(c.character), std::string::npos) << "never as itself";
    EXPECT_NE(text.find(std::string("\"ab") + c.escape + "cd\""), std::string::npos) << text;
    const Json j = Json::parse(text)[0];
    EXPECT_EQ(j["name"], a.link.name);
    EXPECT_EQ(j["description"], a.description);
    EXPECT_FALSE(j.contains("name_hex"));
  }
  // Beside them, what only looks like them stays as it is.
  for (const char* kept : {"caf\xc3\xa9", "\xc2\xa0", "\xe2\x80\x8d", "\xe2\x81\xa5", "\xf0\x9f\x98\x80"}) {
    Adapter a = Ethernet();
    a.link.name = kept;
    EXPECT_NE(startup::AdaptersJson({a}).find(std::string("\"") + kept + "\""), std::string::npos) << kept;
  }
}

// A name that is not UTF-8 reads with U+FFFD and comes whole beside it, as
// hexadecimal bytes: names that read alike stay apart, and a name that
// holds U+FFFD itself needs no such field.
TEST(AdapterJson, ANameThatIsNotUtf8ComesWholeBesideItsReading) {
  struct Case {
    std::string name;
    const char* hex;  // nullptr: no such field
  };
  const Case cases[] = {
      {"h2\xff\xfe", "6832fffe"},
      {"h2\xc0\xaf", "6832c0af"},  // an overlong '/'
      {"h2\xed\xa0\x80", "6832eda080"},  // a surrogate
      {"h2\xe2\x80", "6832e280"},  // cut short
      {"h2\xef\xbf\xbd\xef\xbf\xbd", nullptr},
  };
  std::vector<Adapter> adapters;
  for (const Case& c : cases) {
    adapters.push_back(Ethernet());
    adapters.back().link.name = c.name;
  }
  const Json j = Parse(adapters);
  ASSERT_EQ(j.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].hex ? cases[i].hex : "U+FFFD itself");
    EXPECT_EQ(j[i]["name"].get<std::string>().substr(0, 5), "h2\xef\xbf\xbd");
    if (cases[i].hex)
      EXPECT_EQ(j[i]["name_hex"], cases[i].hex);
    else
      EXPECT_FALSE(j[i].contains("name_hex"));
  }
  EXPECT_FALSE(Parse({Ethernet()})[0].contains("name_hex"));
}

}  // namespace
