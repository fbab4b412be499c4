// Adapters assembled from kernel tables and laid into the platform's records.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/rtnetlink.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "device/net/current_adapters.h"
#include "device/net/description.h"
#include "device/net/platform_records.h"
#include "device/net/records_image.h"
#include "tests/temp_folder.h"

namespace dev::net {
namespace {

namespace fs = std::filesystem;

// Builds links, addresses and routes by hand and follows them from kernel tables to finished
// records. AssembleAdapters turns the tables into Adapters, AdapterRecordsSize tells how large a
// buffer they need, and WriteAdapterRecords lays them into it as IP_ADAPTER_INFO records chained
// by pointers into that same buffer. The size has to be asked for the same adapters that are then
// written, and the buffer has to outlive the pointers read from it. Descriptions, link types,
// showable text and the clamping of lease times are also tested by themselves. Addresses are in
// network byte order, as inet_addr gives them.
uint32_t A(const char* t) { return inet_addr(t); }

// The hardware address is derived from the index, so that a record shows whose it is: index 2
// gives 20:21:22:23:24:25. A byte holds this up to index 15; at 16 the product is 0x100 and the
// bytes start from 0 again.
Link MakeLink(uint32_t index, const char* name, uint16_t type = ARPHRD_ETHER) {
  Link l;
  l.index = index;
  l.name = name;
  l.type = type;
  l.hardwareLength = 6;
  for (int i = 0; i < 6; ++i) l.hardware[i] = static_cast<unsigned char>(0x10 * index + i);
  return l;
}

// Leaves the flags as they are by default, so a test that wants a secondary address sets
// IFA_F_SECONDARY itself.
Address MakeAddress(uint32_t index, const char* a, uint8_t prefix) {
  Address x;
  x.index = index;
  x.address = A(a);
  x.prefix = prefix;
  return x;
}

// Sets no destination length, metric or type of service. The tests count on these being 0: a
// length of 0 is what makes it a default route, and the gateway expected from it is {address, 0,
// 0}.
Route Default(uint32_t index, const char* gw) {
  Route r;
  r.hops = {{index, A(gw)}};
  r.type = RTN_UNICAST;
  return r;
}

KernelTables Tables() {
  KernelTables t;
  for (const Link& l : {MakeLink(1, "lo", ARPHRD_LOOPBACK), MakeLink(2, "eth0"), MakeLink(3, "ppp0", ARPHRD_PPP),
                        MakeLink(4, "br0")})
    t.links[l.index] = l;
  // The second address of eth0 stands after that of br0, and ppp0 has none, so addresses must be
  // gathered by index without losing their order within a link.
  for (const Address& a : {MakeAddress(1, "127.0.0.1", 8), MakeAddress(2, "198.18.0.10", 24),
                           MakeAddress(4, "198.19.0.1", 16), MakeAddress(2, "198.18.1.10", 25)})
    t.addresses[a.index].push_back(a);
  Route onLink = Default(2, "198.18.0.1");
  onLink.destinationLength = 24;  // not a default route
  // The last route leaves through index 9, which no link in the table has; it must neither add an
  // adapter nor lend its gateway to another.
  t.routes = {Default(2, "198.18.0.1"), onLink, Default(2, "198.18.0.2"), Default(9, "198.18.0.3")};
  return t;
}

TEST(Adapters, EveryLinkButLoopbackWithItsAddressesAndDefaultGateways) {
  const auto adapters = AssembleAdapters(Tables(), {});
  ASSERT_EQ(adapters.size(), 3u);
  EXPECT_EQ(adapters[0].link.name, "eth0");
  EXPECT_EQ(adapters[1].link.name, "ppp0");
  EXPECT_EQ(adapters[2].link.name, "br0");
  ASSERT_EQ(adapters[0].addresses.size(), 2u);
  EXPECT_EQ(adapters[0].addresses[1].address, A("198.18.1.10")) << "the kernel's order";
  // A Gateway is an address, a metric and a type of service. Of the four routes two remain for
  // eth0: the /24 one is no default route and the one through index 9 is not its own.
  EXPECT_EQ(adapters[0].gateways, (std::vector<Gateway>{{A("198.18.0.1"), 0, 0}, {A("198.18.0.2"), 0, 0}}));
  EXPECT_TRUE(adapters[1].addresses.empty());
  EXPECT_EQ(adapters[1].type, static_cast<unsigned>(MIB_IF_TYPE_PPP));
  EXPECT_EQ(adapters[0].type, static_cast<unsigned>(MIB_IF_TYPE_ETHERNET));
  // Virtual links without an alias are described by their name alone.
  EXPECT_EQ(adapters[1].description, "ppp0");
}

TEST(Adapters, TypesOfLinkKinds) {
  struct Case {
    uint16_t linkType;
    bool wireless;
    unsigned want;
  };
  // A wireless link has the Ethernet link type too, so only the separate flag tells the first two
  // cases apart. InfiniBand stands for the types that have no kind of their own here and come out
  // as MIB_IF_TYPE_OTHER.
  const Case cases[] = {{ARPHRD_ETHER, false, MIB_IF_TYPE_ETHERNET}, {ARPHRD_ETHER, true, IF_TYPE_IEEE80211},
                        {ARPHRD_PPP, false, MIB_IF_TYPE_PPP},         {ARPHRD_LOOPBACK, false, MIB_IF_TYPE_LOOPBACK},
                        {ARPHRD_SLIP, false, MIB_IF_TYPE_SLIP},       {ARPHRD_NONE, false, IF_TYPE_TUNNEL},
                        {ARPHRD_IPGRE, false, IF_TYPE_TUNNEL},        {ARPHRD_FDDI, false, MIB_IF_TYPE_FDDI},
                        {ARPHRD_IEEE802_TR, false, MIB_IF_TYPE_TOKENRING}, {ARPHRD_INFINIBAND, false, MIB_IF_TYPE_OTHER}};
  for (const Case& c : cases) EXPECT_EQ(AdapterType(c.linkType, c.wireless), c.want) << c.linkType;
}

TEST(Description, TheNameThenAliasOrHardwareDatabaseOrSysfs) {
  const char* kDatabase = "E:ID_VENDOR_FROM_DATABASE=Oribel Labs\nE:ID_MODEL_FROM_DATABASE=NetCard 10\n";
  struct Case {
    bool hardware;
    const char* alias;
    DeviceFacts facts;
    const char* description;
  };
  // The hardware cases go down the order of sources: the alias, then vendor and model from the
  // database, then the model alone, then the driver, and with no driver the words "Network
  // adapter". The bus and device are added just for the last two, where nothing better names the
  // card.
  const Case cases[] = {
      {false, "", {}, "veth0"},
      {false, "Lab uplink", {}, "veth0: Lab uplink"},
      // A user's alias tells the link apart on hardware too, before what
      // the database says of the device.
      {true, "Lab uplink", {kDatabase, "e1000"}, "enp0s3: Lab uplink"},
      {true, "", {kDatabase, "e1000"}, "enp0s3: Oribel Labs NetCard 10"},
      {true, "", {"E:ID_MODEL_FROM_DATABASE=NetCard 10\n", "e1000"}, "enp0s3: NetCard 10"},
      {true, "", {std::nullopt, "e1000"}, "enp0s3: e1000 adapter, pci 0000:00:03.0"},
      {true, "", {std::nullopt, ""}, "enp0s3: Network adapter, pci 0000:00:03.0"},
  };
  for (const Case& c : cases) {
    Link link = MakeLink(2, c.hardware ? "enp0s3" : "veth0");
    link.alias = c.alias;
    // The parent device is what makes a link hardware here; veth0 gets none and is described by
    // its name and alias alone.
    if (c.hardware) {
      link.parentDevice = "0000:00:03.0";
      link.parentBus = "pci";
    }
    EXPECT_EQ(Describe(link, c.facts), c.description);
  }
}

TEST(Description, FactsFromUdevsDatabaseAndSysfs) {
  const test::TempFolder tree("description");
  // Both roots point into the temporary folder, so the machine's own sysfs and udev database have
  // no say in the result.
  SystemRoots roots;
  roots.sys = (tree / "sys").string();
  roots.run = (tree / "run").string();
  fs::create_directories(tree / "run/udev/data");
  // The entry is found by the link's index, not its name: n2 belongs to index 2, which wlan0 has
  // below.
  std::ofstream(tree / "run/udev/data/n2") << "E:ID_MODEL_FROM_DATABASE=NetCard 10\n";
  fs::create_directories(tree / "sys/class/net/wlan0/device");
  fs::create_directories(tree / "sys/class/net/wlan0/wireless");
  // The target is never created. The driver is the last part of the link's text, so a dangling
  // link is enough.
  fs::create_symlink("../../../bus/pci/drivers/iwlwifi", tree / "sys/class/net/wlan0/device/driver");
  Link wlan = MakeLink(2, "wlan0");
  wlan.parentDevice = "0000:00:14.3";
  const DeviceFacts facts = ReadDeviceFacts(roots, wlan);
  EXPECT_EQ(facts.udevEntry, "E:ID_MODEL_FROM_DATABASE=NetCard 10\n");
  EXPECT_EQ(facts.driver, "iwlwifi");
  EXPECT_TRUE(IsWireless(roots, wlan));
  // Index 3 has no n3 entry and eth0 no folder in this tree: what is missing reads as an empty
  // optional or as false, not as an error.
  Link wired = MakeLink(3, "eth0");
  wired.parentDevice = "0000:00:03.0";
  EXPECT_FALSE(IsWireless(roots, wired));
  EXPECT_FALSE(ReadDeviceFacts(roots, wired).udevEntry);
  // A name that would lead out of sysfs is never looked up.
  Link odd = MakeLink(2, "..");
  odd.parentDevice = "x";
  EXPECT_TRUE(ReadDeviceFacts(roots, odd).driver.empty());
}

TEST(Description, ShowableTextHasOneByteACharacterADotForAControlAndAQuestionMarkForTheRest) {
  struct Case {
    const char* utf8;
    const char* shown;
  };
  const Case cases[] = {
      {"eth0", "eth0"},
      // No outside byte lays the program's text out or drives a terminal.
      {"pb\n  DNS Servers:\t6.6.6.6", "pb\xB7  DNS Servers:\xB7" "6.6.6.6"},
      {"\r\x0B\x0C\x1B]0;x\x07\x7F", "\xB7\xB7\xB7\xB7]0;x\xB7\xB7"},
      {"\xC2\x85 \xC2\x9B \xC2\x9F \xC2\xA0", "\xB7 \xB7 \xB7 \xA0"},  // C1 (NEL, CSI), then no-break space
      {"\x85", "?"},                                                     // a C1 byte alone is not UTF-8
      {"caf\xC3\xA9 \xC3\xBF", "caf\xE9 \xFF"},          // U+00E9, U+00FF fit a byte
      {"\xC4\x80 \xE2\x82\xAC \xF0\x9F\x93\xA1", "? ? ?"},  // U+0100, euro sign, past U+FFFF
      {"\xE9t\xE9", "?t?"},                           // Latin-1 bytes are not UTF-8
      {"\xC0\xAF \xE0\x80\xAF \xED\xA0\x80", "?? ??? ???"},  // overlong forms, a surrogate
      {"\xF4\x90\x80\x80 \xF5", "???? ?"},             // past U+10FFFF
      {"cut \xE2\x82", "cut ??"},                     // a sequence cut short
      {"\xC3", "?"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShowableText(c.utf8), c.shown) << c.utf8;
}

TEST(Adapters, TheDefaultRoutesAdapterFirstThenIndexOrder) {
  KernelTables t = Tables();
  // The kernel's first default route, its lowest metric, goes through br0.
  Route viaBridge = Default(4, "198.19.0.254");
  // All metrics are 0 here, so the position in the table decides, and br0 comes before eth0
  // despite its higher index.
  t.routes.insert(t.routes.begin(), viaBridge);
  auto names = [](const std::vector<Adapter>& adapters) {
    std::vector<std::string> out;
    for (const Adapter& a : adapters) out.push_back(a.link.name);
    return out;
  };
  EXPECT_EQ(names(AssembleAdapters(t, {})), (std::vector<std::string>{"br0", "eth0", "ppp0"}));
  // As the kernel takes a route: not one for another type of service, nor
  // one of a higher metric, wherever it stands.
  t.routes.front().tos = 8;
  EXPECT_EQ(names(AssembleAdapters(t, {})), (std::vector<std::string>{"eth0", "ppp0", "br0"}));
  t.routes.front().tos = 0;
  // The route through br0 gets metric 0 and the others 100, then it is moved from the front to the
  // end, so that the metric alone can put br0 first.
  for (Route& r : t.routes) r.priority = r.hops[0].index == 4 ? 0 : 100;
  t.routes.push_back(t.routes.front());
  t.routes.erase(t.routes.begin());
  EXPECT_EQ(names(AssembleAdapters(t, {})), (std::vector<std::string>{"br0", "eth0", "ppp0"}));
  // With no default route at all, plain index order is left.
  t.routes.clear();
  EXPECT_EQ(names(AssembleAdapters(t, {})), (std::vector<std::string>{"eth0", "ppp0", "br0"}));
  t.routes = {Default(1, "127.0.0.2")};  // through a link that is not listed
  EXPECT_EQ(names(AssembleAdapters(t, {})), (std::vector<std::string>{"eth0", "ppp0", "br0"}));
}

TEST(Records, TheNameStaysTheKernelsAndTheDescriptionIsShowable) {
  Adapter a;
  a.link = MakeLink(2, "n\xC3\xA9t\xE2\x82\xAC");
  // The description repeats the name, so one record shows both treatments: AdapterName keeps the
  // UTF-8 bytes, while in Description é becomes the single byte E9 and the euro sign and the omega
  // become question marks.
  a.description = a.link.name + ": Caf\xC3\xA9 \xCE\xA9";
  std::vector<unsigned char> buffer(AdapterRecordsSize({a}));
  WriteAdapterRecords({a}, buffer.data());
  const auto* r = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data());
  EXPECT_STREQ(r->AdapterName, "n\xC3\xA9t\xE2\x82\xAC");
  EXPECT_STREQ(r->Description, "n\xE9t?: Caf\xE9 ?");
}

TEST(Records, ChainsStayInsideTheBufferAndEmptyListsReadZero) {
  auto adapters = AssembleAdapters(Tables(), {});
  Lease lease;
  lease.address = A("198.18.0.10");
  lease.server = A("198.18.0.1");
  lease.wins = {A("198.18.0.4"), A("198.18.0.5"), A("198.18.0.6")};
  lease.obtained = 1000;
  lease.expires = int64_t{1} << 40;
  // The client is null: laying out a held lease takes just the state and the lease itself.
  adapters[0].dhcp = {LeaseState::kHeld, nullptr, lease};
  adapters[0].link.name = std::string(300, 'n');

  const size_t size = AdapterRecordsSize(adapters);
  // A record holds the first address and the first gateway itself; just the further ones take an
  // IP_ADDR_STRING of their own. Here these are the second address and the second gateway of eth0.
  // The third WINS server adds nothing, as a record has room for a primary and a secondary one.
  EXPECT_EQ(size, 3 * sizeof(IP_ADAPTER_INFO) + 2 * sizeof(IP_ADDR_STRING));
  // Filled with 0xCC rather than zeros, so that a field or a chain end the writer leaves out does
  // not pass for an empty one.
  std::vector<unsigned char> buffer(size, 0xCC);
  WriteAdapterRecords(adapters, buffer.data());
  const auto inside = [&](const void* p) {
    const auto* c = static_cast<const unsigned char*>(p);
    return c >= buffer.data() && c + sizeof(IP_ADDR_STRING) <= buffer.data() + buffer.size();
  };

  const auto* eth0 = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data());
  EXPECT_EQ(std::strlen(eth0->AdapterName), sizeof eth0->AdapterName - 1) << "long names are cut, terminated";
  EXPECT_EQ(eth0->AddressLength, 6u);
  // The last byte for index 2: 0x10 * 2 + 5 = 0x25.
  EXPECT_EQ(eth0->Address[5], 0x25);
  // The leased address and the gateway the kernel takes last.
  EXPECT_STREQ(eth0->IpAddressList.IpAddress.String, "198.18.1.10");
  EXPECT_STREQ(eth0->IpAddressList.IpMask.String, "255.255.255.128");
  // ASSERT, since the next lines follow the pointer; a null one fails here too.
  ASSERT_TRUE(inside(eth0->IpAddressList.Next));
  EXPECT_STREQ(eth0->IpAddressList.Next->IpAddress.String, "198.18.0.10");
  EXPECT_STREQ(eth0->IpAddressList.Next->IpMask.String, "255.255.255.0");
  EXPECT_EQ(eth0->IpAddressList.Next->Next, nullptr);
  // Points at the entry within the chain, not at a copy, and that entry is the last one.
  EXPECT_EQ(eth0->CurrentIpAddress, eth0->IpAddressList.Next);
  ASSERT_TRUE(inside(eth0->GatewayList.Next));
  EXPECT_STREQ(eth0->GatewayList.IpAddress.String, "198.18.0.2");
  EXPECT_STREQ(eth0->GatewayList.Next->IpAddress.String, "198.18.0.1");
  EXPECT_EQ(eth0->DhcpEnabled, 1u);
  EXPECT_STREQ(eth0->DhcpServer.IpAddress.String, "198.18.0.1");
  EXPECT_EQ(eth0->HaveWins, TRUE);
  EXPECT_STREQ(eth0->PrimaryWinsServer.IpAddress.String, "198.18.0.4");
  EXPECT_STREQ(eth0->SecondaryWinsServer.IpAddress.String, "198.18.0.5");
  EXPECT_EQ(eth0->LeaseObtained, 1000);
  EXPECT_EQ(eth0->LeaseExpires, INT32_MAX) << "clamped, never wrapped";

  ASSERT_TRUE(inside(eth0->Next));
  const IP_ADAPTER_INFO* ppp = eth0->Next;
  EXPECT_STREQ(ppp->AdapterName, "ppp0");
  EXPECT_STREQ(ppp->IpAddressList.IpAddress.String, "0.0.0.0");
  EXPECT_STREQ(ppp->IpAddressList.IpMask.String, "0.0.0.0");
  EXPECT_STREQ(ppp->GatewayList.IpAddress.String, "0.0.0.0");
  EXPECT_EQ(ppp->DhcpEnabled, 0u);
  EXPECT_STREQ(ppp->DhcpServer.IpAddress.String, "");
  EXPECT_EQ(ppp->HaveWins, FALSE);
  ASSERT_TRUE(inside(ppp->Next));
  EXPECT_EQ(ppp->Next->Next, nullptr);
  EXPECT_STREQ(ppp->Next->IpAddressList.IpMask.String, "255.255.0.0");
}

// The bytes of a copy are the bytes writing the records into that same
// buffer gives: every chain pointer moved along, whichever buffer the copy
// before went to.
TEST(Records, AnImageCopiedIsWhatWritingItThereGives) {
  auto adapters = AssembleAdapters(Tables(), {});
  Lease lease;
  lease.address = A("198.18.0.10");
  lease.wins = {A("198.18.0.4"), A("198.18.0.5")};
  adapters[0].dhcp = {LeaseState::kHeld, nullptr, lease};
  RecordsImage image(adapters);
  EXPECT_EQ(image.Count(), 3u);
  ASSERT_EQ(image.Size(), AdapterRecordsSize(adapters));
  std::vector<unsigned char> first(image.Size()), second(image.Size());
  // The same buffer twice, then another, then back: pointers moved by a distance reckoned from the
  // wrong earlier buffer would show in one of these steps.
  for (std::vector<unsigned char>* buffer : {&first, &first, &second, &first}) {
    // Zeroed before the copy and again before the writing, so that bytes neither of them sets
    // compare equal.
    std::fill(buffer->begin(), buffer->end(), 0);
    image.CopyTo(buffer->data());
    // The chain pointers are absolute addresses, so the bytes can match only if both results are
    // made in the same buffer; the first is therefore set aside before the second overwrites it.
    const std::vector<unsigned char> copied = *buffer;
    std::fill(buffer->begin(), buffer->end(), 0);
    WriteAdapterRecords(adapters, buffer->data());
    EXPECT_EQ(copied, *buffer) << (buffer == &first ? "first" : "second") << " buffer";
  }
  EXPECT_EQ(RecordsImage({}).Size(), 0u);
}

// The panel shows each chain's last entry: the address Linux uses (the
// leased one, else the first that is not secondary) and the gateway it
// takes (`ip route get`: lowest metric, first of equals, for every type of
// service), the others before them in the kernel's order.
TEST(Records, EachChainEndsWithWhatLinuxUses) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, bool>> addresses;  // kernel order, secondary
    const char* leased;  // null: no lease held
    std::vector<Gateway> gateways;  // kernel order
    std::vector<const char*> addressChain, gatewayChain;
  };
  const Gateway g1{A("198.18.0.1"), 0, 0}, g2{A("198.18.0.2"), 0, 0}, g3{A("198.18.0.3"), 100, 0};
  const Gateway g4{A("198.18.0.4"), 50, 0}, tos{A("198.18.0.5"), 0, 8};
  // Only the entry in use moves to the end; the rest are not sorted. Metrics 100, 0, 50 give the
  // chain 100, 50, 0 because the middle one was taken out. A lease whose address the adapter lacks
  // is passed over for the first primary address and is not itself shown. A route for another type
  // of service loses even to a higher metric, but is still listed, and stands last when it is
  // alone.
  const Case cases[] = {
      {"a static address before the lease", {{"198.18.0.7", false}, {"198.18.0.10", false}}, "198.18.0.10", {g1},
       {"198.18.0.7", "198.18.0.10"}, {"198.18.0.1"}},
      {"the lease before a static address", {{"198.18.0.10", false}, {"198.18.0.7", false}}, "198.18.0.10", {g1},
       {"198.18.0.7", "198.18.0.10"}, {"198.18.0.1"}},
      {"three, no lease: the first primary", {{"198.18.0.10", false}, {"198.18.5.1", false}, {"198.18.0.11", true}},
       nullptr, {}, {"198.18.5.1", "198.18.0.11", "198.18.0.10"}, {"0.0.0.0"}},
      {"a lease on a secondary address", {{"198.18.0.10", false}, {"198.18.0.11", true}}, "198.18.0.11", {},
       {"198.18.0.10", "198.18.0.11"}, {"0.0.0.0"}},
      {"a lease for an address it has not", {{"198.18.0.11", true}, {"198.18.0.10", false}}, "198.18.9.9", {},
       {"198.18.0.11", "198.18.0.10"}, {"0.0.0.0"}},
      {"the lowest metric", {}, nullptr, {g3, g1, g4}, {"0.0.0.0"}, {"198.18.0.3", "198.18.0.4", "198.18.0.1"}},
      {"the first of equal metrics", {}, nullptr, {g1, g2}, {"0.0.0.0"}, {"198.18.0.2", "198.18.0.1"}},
      {"not a route for another service", {}, nullptr, {tos, g3}, {"0.0.0.0"}, {"198.18.0.5", "198.18.0.3"}},
      {"only routes for another service", {}, nullptr, {tos}, {"0.0.0.0"}, {"198.18.0.5"}},
  };
  // Starts at the entry inside the record and follows Next to null, so the comparison also catches
  // an entry too many or too few.
  const auto chain = [](const IP_ADDR_STRING& first) {
    std::vector<std::string> out;
    for (const IP_ADDR_STRING* e = &first; e != nullptr; e = e->Next) out.emplace_back(e->IpAddress.String);
    return out;
  };
  for (const Case& c : cases) {
    Adapter a;
    a.link = MakeLink(2, "eth0");
    for (const auto& [text, secondary] : c.addresses) {
      Address address = MakeAddress(2, text, 24);
      if (secondary) address.flags = IFA_F_SECONDARY;
      a.addresses.push_back(address);
    }
    a.gateways = c.gateways;
    if (c.leased) {
      a.dhcp.state = LeaseState::kHeld;
      a.dhcp.lease.address = A(c.leased);
    }
    std::vector<unsigned char> buffer(AdapterRecordsSize({a}));
    WriteAdapterRecords({a}, buffer.data());
    const auto* r = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data());
    EXPECT_EQ(chain(r->IpAddressList), std::vector<std::string>(c.addressChain.begin(), c.addressChain.end())) << c.what;
    EXPECT_EQ(chain(r->GatewayList), std::vector<std::string>(c.gatewayChain.begin(), c.gatewayChain.end())) << c.what;
    EXPECT_STREQ(r->CurrentIpAddress->IpAddress.String, c.addressChain.back()) << c.what;
  }
}

TEST(Records, LeaseTimesClampBothWays) {
  EXPECT_EQ(ClampLeaseTime(0), 0);
  EXPECT_EQ(ClampLeaseTime(INT32_MAX), INT32_MAX);
  // 2147483648 stays at 2147483647, where a plain cast to 32 bits would give a negative time.
  // Widening to int64_t comes before the addition, which would overflow an int.
  EXPECT_EQ(ClampLeaseTime(int64_t{INT32_MAX} + 1), INT32_MAX);
  EXPECT_EQ(ClampLeaseTime(int64_t{INT32_MIN} - 5), INT32_MIN);
}

}  // namespace
}  // namespace dev::net
