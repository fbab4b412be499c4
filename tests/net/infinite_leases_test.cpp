// An infinite lease reads the same from every client's own record, as the
// lease-life labs recorded it (fixtures/<client>/infinite-<server>): a
// lease that never ends, whatever the record writes for its expiry, and
// ISC dhcpd's "infinite" (the seconds left until 2038) one that ends,
// except where the client itself records that it never does (dhclient's
// "expire never"). udhcpc and ConnMan, which tell no lease time, read as
// leases of no known length (their own tests).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

#include "device/net/clients/dhclient/dhclient.h"
#include "device/net/clients/dhcpcd/dhcpcd.h"
#include "device/net/clients/networkd/networkd.h"
#include "device/net/clients/networkmanager/networkmanager.h"
#include "device/net/platform_records.h"
#include "tests/case_name.h"
#include "tests/net/addresses.h"

namespace dev::net {
namespace {

constexpr int64_t kWritten = 1797659687;  // when the lab's client wrote its record

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(PELMORA_FIXTURES) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("no fixture " + name);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (end > at) lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Each client's record as its parser reads it.
std::optional<Lease> Dhclient(const std::string& text) {
  const auto leases = dhclient::ParseLeases(text);
  if (leases.empty()) return std::nullopt;
  return leases.back().second;
}

std::optional<Lease> DhcpcdFile(const std::string& bytes) {
  return dhcpcd::ParseDhcpMessage({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, kWritten);
}

// What dhcpcd -U printed, one variable a line, as the frame the daemon
// sends: each variable ended by a zero byte.
std::optional<Lease> DhcpcdDump(const std::string& text) {
  std::string frame;
  for (const std::string& line : Lines(text)) frame += line + '\0';
  return dhcpcd::ParseDump(std::vector<std::string>{frame}, kWritten);
}

std::optional<Lease> Networkd(const std::string& text) {
  const auto file = networkd::ParseLease(text);
  return file ? std::optional(file->ObtainedAt(kWritten)) : std::nullopt;
}

// nmcli's lines "DHCP4.OPTION[n]:name = value", as the bus's options.
std::optional<Lease> NetworkManager(const std::string& text) {
  networkmanager::DhcpOptions options;
  for (const std::string& line : Lines(text)) {
    const size_t colon = line.find(':'), equals = line.find(" = ");
    if (colon == std::string::npos || equals == std::string::npos) continue;
    options.emplace_back(line.substr(colon + 1, equals - colon - 1), line.substr(equals + 3));
  }
  return networkmanager::LeaseFromOptions(options);
}

struct Case {
  const char* fixture;
  std::function<std::optional<Lease>(const std::string&)> parse;
  bool infinite;
  int64_t obtained;  // 0: the record tells none
  int64_t expires;   // of a lease that ends
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.fixture; }

class InfiniteLease : public testing::TestWithParam<Case> {};

TEST_P(InfiniteLease, ReadsAsTheClientRecordsIt) {
  const Case& c = GetParam();
  const auto lease = c.parse(Fixture(c.fixture));
  ASSERT_TRUE(lease);
  EXPECT_EQ(lease->infinite, c.infinite);
  EXPECT_EQ(lease->obtained, c.obtained);
  EXPECT_EQ(lease->expires, c.infinite ? 0 : c.expires);
  // The panel: the largest time the record holds, for every client alike.
  Adapter a;
  a.addresses = {Address{0, lease->address, 24}};
  a.dhcp.state = LeaseState::kHeld;
  a.dhcp.lease = *lease;
  std::vector<unsigned char> buffer(AdapterRecordsSize({a}));
  WriteAdapterRecords({a}, buffer.data());
  const auto* record = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data());
  EXPECT_EQ(record->LeaseExpires,
            c.infinite ? std::numeric_limits<LEASETIME>::max() : ClampLeaseTime(c.expires));
}

// dhclient writes the expiry of a lease time of 0xFFFFFFFF seconds
// (2163); dhcpd's 2038 lease it writes as "expire never".
const int64_t k2163Dnsmasq = 6092626984, k2163Kea = 6092626981;
INSTANTIATE_TEST_SUITE_P(
    EveryClient, InfiniteLease,
    testing::Values(Case{"dhclient/infinite-dnsmasq", Dhclient, true, k2163Dnsmasq - 0xFFFFFFFF, 0},
                    Case{"dhclient/infinite-kea", Dhclient, true, k2163Kea - 0xFFFFFFFF, 0},
                    Case{"dhclient/infinite-dhcpd", Dhclient, true, 0, 0},
                    Case{"dhcpcd/infinite-dnsmasq.lease", DhcpcdFile, true, kWritten, 0},
                    Case{"dhcpcd/infinite-kea.lease", DhcpcdFile, true, kWritten, 0},
                    Case{"dhcpcd/infinite-dhcpd.lease", DhcpcdFile, false, kWritten, kWritten + 349823958},
                    Case{"dhcpcd/infinite-dnsmasq", DhcpcdDump, true, kWritten, 0},
                    Case{"dhcpcd/infinite-kea", DhcpcdDump, true, kWritten, 0},
                    Case{"dhcpcd/infinite-dhcpd", DhcpcdDump, false, kWritten, kWritten + 349823958},
                    Case{"networkd/infinite-dnsmasq", Networkd, true, kWritten, 0},
                    Case{"networkd/infinite-kea", Networkd, true, kWritten, 0},
                    Case{"networkd/infinite-dhcpd", Networkd, false, kWritten, kWritten + 349823960},
                    Case{"networkmanager/infinite-dnsmasq", NetworkManager, true, 0, 0},
                    Case{"networkmanager/infinite-kea", NetworkManager, true, 0, 0},
                    Case{"networkmanager/infinite-dhcpd", NetworkManager, false, 2147483646 - 349823959,
                         2147483646}),
    test::CaseName());

}  // namespace
}  // namespace dev::net
