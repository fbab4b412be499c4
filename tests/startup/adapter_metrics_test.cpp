// --metrics from hand-built records: the whole exposition of a leased and
// a bare adapter, each kind of lease, and names of any bytes, every output
// checked by promtool.
#include "startup/adapter_metrics.h"

#include <arpa/inet.h>
#include <linux/if_addr.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/net/clients/client.h"
#include "tests/startup/built_adapters.h"
#include "tests/temp_folder.h"

namespace {

using dev::net::Adapter;
using dev::net::DhcpClient;
using dev::net::DhcpHold;
using dev::net::Lease;
using test::ClientNamed;
using test::Ip;

Adapter Ethernet() {
  return test::EthernetWith(
      {{2, Ip("198.18.0.5"), 23}, {2, Ip("198.18.1.7"), 23, IFA_F_SECONDARY}, {2, Ip("198.19.0.1"), 32}});
}

// A lease whose record says it ends (with a lease time, or an expiry).
Adapter Leased(int64_t obtained, int64_t expires) {
  Adapter a = Ethernet();
  a.dhcp = DhcpHold::Holding(ClientNamed("dhcpcd"),
                             Lease{Ip("198.18.0.5"), Ip("198.18.0.2"), {}, obtained, expires, false});
  return a;
}

// A lease whose record says it never ends (its expiry then holds no time).
Adapter InfiniteLease(int64_t obtained) {
  Adapter a = Leased(obtained, 0);
  a.dhcp.lease.infinite = true;
  return a;
}

// A lease whose record tells nothing of its length.
Adapter LengthNotKnown() {
  Adapter a = Leased(0, 0);
  a.dhcp.lease.infinite.reset();
  return a;
}

// promtool's verdict on a text: empty when it finds nothing wrong (it
// parses as Prometheus does, and lints), else what it says.
std::string PromtoolProblems(const std::string& text) {
  test::TempFolder folder("metrics");
  const std::string file = folder / "pelmora.prom";
  std::ofstream(file, std::ios::binary) << text;
  FILE* run = popen((std::string(PROMTOOL) + " check metrics <" + file + " 2>&1").c_str(), "r");
  std::string said;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, run)) said.append(buffer, n);
  const int status = pclose(run);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) said += "(exit " + std::to_string(status) + ")";
  return said;
}

// The series lines of one family, its HELP and TYPE lines left out.
std::vector<std::string> Series(const std::string& text, const std::string& family) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    if (line.starts_with(family + "{")) lines.push_back(line);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

TEST(AdapterMetrics, EachFamilyWithHelpTypeAndItsSeries) {
  const std::string text = startup::AdapterMetrics({Leased(1797590734, 1797594334), Adapter{}});
  EXPECT_EQ(text,
            "# HELP pelmora_adapter_info An adapter by interface name, with its description, hardware address, "
            "kind (empty for a physical link), operational state and the DHCP client that manages it (empty: none).\n"
            "# TYPE pelmora_adapter_info gauge\n"
            "pelmora_adapter_info{name=\"eth0\",description=\"eth0, Oribel Ethernet\","
            "hardware_address=\"02:00:5e:10:00:05\",kind=\"\",operstate=\"UP\",dhcp_client=\"dhcpcd\"} 1\n"
            "pelmora_adapter_info{name=\"\",description=\"\",hardware_address=\"\",kind=\"\",operstate=\"UNKNOWN\","
            "dhcp_client=\"\"} 1\n"
            "# HELP pelmora_adapter_mtu_bytes The adapter's MTU.\n"
            "# TYPE pelmora_adapter_mtu_bytes gauge\n"
            "pelmora_adapter_mtu_bytes{name=\"eth0\"} 1500\n"
            "pelmora_adapter_mtu_bytes{name=\"\"} 0\n"
            "# HELP pelmora_dhcp_enabled Whether a DHCP client manages the adapter.\n"
            "# TYPE pelmora_dhcp_enabled gauge\n"
            "pelmora_dhcp_enabled{name=\"eth0\"} 1\n"
            "pelmora_dhcp_enabled{name=\"\"} 0\n"
            "# HELP pelmora_lease_info The adapter's DHCP lease: the leased address and the server that leased it.\n"
            "# TYPE pelmora_lease_info gauge\n"
            "pelmora_lease_info{name=\"eth0\",address=\"198.18.0.5\",dhcp_server=\"198.18.0.2\"} 1\n"
            "# HELP pelmora_lease_obtained_timestamp_seconds When the adapter's DHCP lease was obtained.\n"
            "# TYPE pelmora_lease_obtained_timestamp_seconds gauge\n"
            "pelmora_lease_obtained_timestamp_seconds{name=\"eth0\"} 1797590734\n"
            "# HELP pelmora_lease_expiry_timestamp_seconds When the adapter's DHCP lease expires; +Inf for an "
            "infinite lease.\n"
            "# TYPE pelmora_lease_expiry_timestamp_seconds gauge\n"
            "pelmora_lease_expiry_timestamp_seconds{name=\"eth0\"} 1797594334\n"
            "# HELP pelmora_lease_infinite Whether the adapter's DHCP lease is infinite; absent where the client tells "
            "nothing of the lease's length.\n"
            "# TYPE pelmora_lease_infinite gauge\n"
            "pelmora_lease_infinite{name=\"eth0\"} 0\n"
            "# HELP pelmora_address_info An IPv4 address of the adapter, with its prefix length and whether it is "
            "the primary address of its subnet or a secondary one.\n"
            "# TYPE pelmora_address_info gauge\n"
            "pelmora_address_info{name=\"eth0\",address=\"198.18.0.5\",prefix_length=\"23\",role=\"primary\"} 1\n"
            "pelmora_address_info{name=\"eth0\",address=\"198.18.1.7\",prefix_length=\"23\",role=\"secondary\"} 1\n"
            "pelmora_address_info{name=\"eth0\",address=\"198.19.0.1\",prefix_length=\"32\",role=\"primary\"} 1\n"
            "# HELP pelmora_default_gateway_info A default gateway through the adapter, with its route's metric.\n"
            "# TYPE pelmora_default_gateway_info gauge\n"
            "pelmora_default_gateway_info{name=\"eth0\",gateway=\"198.18.0.1\",metric=\"0\"} 1\n"
            "pelmora_default_gateway_info{name=\"eth0\",gateway=\"198.18.4.1\",metric=\"100\"} 1\n"
            "# HELP pelmora_ipv6_address_info An IPv6 address of the adapter, with its prefix length and scope.\n"
            "# TYPE pelmora_ipv6_address_info gauge\n"
            "pelmora_ipv6_address_info{name=\"eth0\",address=\"2001:2::5\",prefix_length=\"64\",scope=\"global\"} 1\n"
            "pelmora_ipv6_address_info{name=\"eth0\",address=\"fe80::5\",prefix_length=\"64\",scope=\"link\"} 1\n"
            "# HELP pelmora_ipv6_default_gateway_info An IPv6 default gateway through the adapter, with its route's "
            "metric.\n"
            "# TYPE pelmora_ipv6_default_gateway_info gauge\n"
            "pelmora_ipv6_default_gateway_info{name=\"eth0\",gateway=\"fe80::1\",metric=\"1024\"} 1\n");
  EXPECT_EQ(PromtoolProblems(text), "");
  // No adapter: no family at all, which node_exporter reads as it reads
  // an empty file.
  EXPECT_EQ(startup::AdapterMetrics({}), "");
}

struct LeaseCase {
  const char* what;
  Adapter adapter;
  std::vector<std::string> leaseInfo, obtained, expiry, infinite;
  const char* enabled;
};

TEST(AdapterMetrics, EachKindOfLease) {
  Adapter managed = Ethernet();
  managed.dhcp = DhcpHold::WithoutLease(ClientNamed("dhclient"));
  Adapter noServer = Leased(1797590734, 1797594334);
  noServer.dhcp.lease.server = 0;
  const std::string held = "{name=\"eth0\",address=\"198.18.0.5\",dhcp_server=\"198.18.0.2\"} 1";
  const LeaseCase cases[] = {
      {"no client", Ethernet(), {}, {}, {}, {}, "0"},
      {"a client without a lease", managed, {}, {}, {}, {}, "1"},
      {"past the 32-bit clock", Leased(4102441200, 4102444800), {held}, {"4102441200"}, {"4102444800"}, {"0"}, "1"},
      {"before 1970", Leased(-7200, -1), {held}, {"-7200"}, {"-1"}, {"0"}, "1"},
      {"infinite", InfiniteLease(1797590734), {held}, {"1797590734"}, {"+Inf"}, {"1"}, "1"},
      // dhclient's "expire never" and NetworkManager's infinite lease tell
      // no time obtained.
      {"infinite, obtained not known", InfiniteLease(0), {held}, {}, {"+Inf"}, {"1"}, "1"},
      {"a lease time just short of it", Leased(1797590734, 1797590734 + 0xFFFFFFFELL), {held}, {"1797590734"},
       {"6092558028"}, {"0"}, "1"},
      // A time the client does not know is left out, not told as 1970.
      {"times not known", Leased(0, 0), {held}, {}, {}, {"0"}, "1"},
      // udhcpc and ConnMan tell nothing of the lease's length: whether it
      // is infinite is left out too, not told as 0.
      {"length not known", LengthNotKnown(), {held}, {}, {}, {}, "1"},
      {"no server known", noServer, {"{name=\"eth0\",address=\"198.18.0.5\",dhcp_server=\"\"} 1"}, {"1797590734"},
       {"1797594334"}, {"0"}, "1"},
  };
  const auto values = [](const std::string& text, const std::string& family, bool whole = false) {
    std::vector<std::string> out;
    for (const std::string& line : Series(text, family))
      out.push_back(whole ? line.substr(family.size()) : line.substr(line.rfind(' ') + 1));
    return out;
  };
  for (const LeaseCase& c : cases) {
    const std::string text = startup::AdapterMetrics({c.adapter});
    EXPECT_EQ(values(text, "pelmora_dhcp_enabled"), std::vector<std::string>{c.enabled}) << c.what;
    EXPECT_EQ(values(text, "pelmora_lease_info", true), c.leaseInfo) << c.what;
    EXPECT_EQ(values(text, "pelmora_lease_obtained_timestamp_seconds"), c.obtained) << c.what;
    EXPECT_EQ(values(text, "pelmora_lease_expiry_timestamp_seconds"), c.expiry) << c.what;
    EXPECT_EQ(values(text, "pelmora_lease_infinite"), c.infinite) << c.what;
    EXPECT_EQ(PromtoolProblems(text), "") << c.what;
  }
}

struct NameCase {
  const char* bytes;
  const char* label;  // as the exposition writes it, between the quotes
};

// Names a kernel takes (any byte but '/', ':', NUL and blanks, at most 15)
// and the label value each is written as.
const NameCase kNames[] = {
    {"caf\xc3\xa9", "caf\xc3\xa9"},
    {"q\"uo\\te", "q\\\"uo\\\\te"},
    {"a{b}=c,d#", "a{b}=c,d#"},
    {"\xef\xbf\xbd", "\xef\xbf\xbd"},  // U+FFFD itself
    {"\xff", "\\\\xFF (escaped)"},
    {"\\xFF", "\\\\xFF"},  // the text the byte above is escaped as
    {"\xff\\", "\\\\xFF\\\\\\\\ (escaped)"},
    {"\x1b]0;x\x07", "\\\\x1B]0;x\\\\x07 (escaped)"},
    {"del\x7f", "del\\\\x7F (escaped)"},
    {"c1\xc2\x9b", "c1\\\\xC2\\\\x9B (escaped)"},  // a control character of UTF-8
    {"cut\xe2\x82", "cut\\\\xE2\\\\x82 (escaped)"},
    {"sur\xed\xa0\x80", "sur\\\\xED\\\\xA0\\\\x80 (escaped)"},
    {"over\xc0\xaf", "over\\\\xC0\\\\xAF (escaped)"},
    {"big\xf4\x90\x80\x80", "big\\\\xF4\\\\x90\\\\x80\\\\x80 (escaped)"},
    {"\xf0\x9f\x90\x8d", "\xf0\x9f\x90\x8d"},
};

TEST(AdapterMetrics, NamesOfAnyBytesGiveValidDistinctLabels) {
  std::vector<Adapter> adapters;
  for (const NameCase& c : kNames) {
    Adapter a = Leased(1797590734, 1797594334);
    a.link.name = c.bytes;
    a.description = std::string(c.bytes) + ", Evil\nNIC";
    adapters.push_back(a);
  }
  const std::string text = startup::AdapterMetrics(adapters);
  EXPECT_EQ(PromtoolProblems(text), "");
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << "escaped, never written as itself";
  for (const char* family : {"pelmora_dhcp_enabled", "pelmora_lease_obtained_timestamp_seconds",
                             "pelmora_lease_expiry_timestamp_seconds", "pelmora_lease_infinite"}) {
    const std::vector<std::string> lines = Series(text, family);
    ASSERT_EQ(lines.size(), std::size(kNames)) << family;
    std::set<std::string> labels;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string label = lines[i].substr(0, lines[i].rfind("} "));
      EXPECT_EQ(label, std::string(family) + "{name=\"" + kNames[i].label + "\"") << family;
      labels.insert(label);
    }
    EXPECT_EQ(labels.size(), std::size(kNames)) << family << ": two names share a label";
  }
  // A description is written by the same rule; its line end is a control
  // character too.
  EXPECT_NE(text.find("description=\"caf\xc3\xa9, Evil\\\\x0ANIC (escaped)\""), std::string::npos);
}

}  // namespace
