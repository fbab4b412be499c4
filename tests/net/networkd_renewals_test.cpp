// systemd-networkd's renewals that bring the same lease, which its lease
// file does not tell: on what the lease-life labs recorded at every change
// (fixtures/networkd/<server>-renewals.json: the lease file's time, the
// address's IFA_CACHEINFO, networkd's Link.Describe() of the address and
// the server's record; <server>-stamps.json, an earlier run without the
// bus, where boot + tstamp / 100 falls a second short), and through the
// client with its bus served here.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "device/net/clients/networkd/networkd.h"
#include "device/net/clients/networkd/renewals.h"
#include "device/net/kernel_mirror.h"
#include "tests/case_name.h"
#include "tests/net/addresses.h"
#include "tests/net/client_tree.h"
#include "tests/net/fake_system_bus.h"

namespace dev::net::networkd {
namespace {

using Json = nlohmann::json;
using net_test::A;
using net_test::ClientTree;

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(PELMORA_FIXTURES) + "/networkd/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("no fixture " + name);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int64_t NanosecondsOf(double seconds) { return static_cast<int64_t>(seconds * 1e6) * 1000; }

// "1797665243.001445595" to the nanosecond, as stat gave it.
FileIdentity WrittenAt(const std::string& text) {
  FileIdentity f;
  const size_t dot = text.find('.');
  f.modifiedSeconds = std::stoll(text.substr(0, dot));
  f.modifiedNanoseconds = std::stol(text.substr(dot + 1));
  return f;
}

struct Sample {
  Address address;
  FileIdentity file;
  Clock clock;
  std::optional<int64_t> validEnd;  // networkd's, on the bus
  int64_t serverObtained = 0;
};

std::vector<Sample> Samples(const std::string& recorded) {
  std::vector<Sample> out;
  for (const Json& s : Json::parse(Fixture(recorded + ".json"))) {
    Sample sample;
    const Json& c = s["cacheinfo"];
    sample.address.index = c["index"];
    sample.address.address = A(c["local"].get<std::string>().c_str());
    sample.address.haveLifetimes = true;
    sample.address.createdCentiseconds = c["cstamp"];
    sample.address.updatedCentiseconds = c["tstamp"];
    sample.file = WrittenAt(s["lease_file_mtime"]);
    sample.clock.monotonicZero = NanosecondsOf(s["boot"].get<double>());
    if (s.contains("bus_addresses")) {
      sample.clock.boottimeZero = NanosecondsOf(s["boottime_zero"].get<double>());
      sample.validEnd = s["bus_addresses"][0]["ValidLifetimeUsec"].get<int64_t>();
    }
    sample.serverObtained = s["server"]["obtained"];
    out.push_back(sample);
  }
  return out;
}

// Each setting of the address once, as the mirror holds it: a sample
// taken while the address was being renewed read the kernel before the
// renewal and the server and the bus after it.
std::vector<Sample> Settings(const std::string& recorded) {
  std::vector<Sample> settings;
  for (const Sample& s : Samples(recorded))
    if (settings.empty() || settings.back().address.updatedCentiseconds != s.address.updatedCentiseconds)
      settings.push_back(s);
  return settings;
}

class NetworkdRenewals : public testing::TestWithParam<const char*> {};

// Three renewals with the file left as it was: each one's time is the
// server's, from the bus, and without the bus from the kernel's stamps
// set right by the file's time against the address's creation.
TEST_P(NetworkdRenewals, EachIsTheServersRecordWithTheBusOrWithout) {
  const auto settings = Settings(GetParam());
  ASSERT_GE(settings.size(), 4u);
  for (const bool bus : {true, false}) {
    SCOPED_TRACE(bus ? "with the bus" : "without the bus");
    Renewals renewals;
    int asked = 0;
    for (const Sample& s : settings) {
      const int64_t obtained = renewals.Obtained(s.address, s.file, 60, [&] {
        ++asked;
        return bus ? s.validEnd : std::nullopt;
      }, s.clock);
      if (s.address.updatedCentiseconds == s.address.createdCentiseconds) {
        // The first lease: the file's own time (networkd's moment, which
        // may fall a second after the server's).
        EXPECT_EQ(obtained, s.file.modifiedSeconds);
        EXPECT_LE(obtained - s.serverObtained, 1);
      } else {
        EXPECT_EQ(obtained, s.serverObtained) << "renewal at " << s.address.updatedCentiseconds;
      }
      // Asked again, the same, and of the bus nothing more.
      const int before = asked;
      EXPECT_EQ(renewals.Obtained(s.address, s.file, 60, [&] { return ++asked, s.validEnd; }, s.clock), obtained);
      EXPECT_EQ(asked, before);
    }
    EXPECT_EQ(asked, static_cast<int>(settings.size()) - 1) << "the bus is asked only where the file does not tell";
  }
}

INSTANTIATE_TEST_SUITE_P(Recorded, NetworkdRenewals,
                         testing::Values("kea-renewals", "dhcpd-renewals", "kea-stamps", "dhcpd-stamps"),
                         test::CaseName());

// A bus that tells of another setting (the address renewed meanwhile) or
// of a time no clock holds is no guide: the kernel's stamp is, offset as
// the file tells.
TEST(NetworkdRenewals, ABusThatTellsOfAnotherSettingIsPassedOver) {
  const auto settings = Settings("kea-renewals");
  const Sample& renewal = settings[1];
  const Sample& later = settings[2];
  for (const std::optional<int64_t> told :
       {later.validEnd, std::optional<int64_t>(std::numeric_limits<int64_t>::max()), std::optional<int64_t>(0)}) {
    Renewals renewals;
    EXPECT_EQ(renewals.Obtained(renewal.address, renewal.file, 60, [&] { return told; }, renewal.clock),
              renewal.serverObtained);
  }
}

// The lease file's time, its lease time and the stamps at their extremes.
TEST(NetworkdRenewals, NoTimeOverflows) {
  const Sample s = Settings("kea-renewals")[1];
  for (const int64_t seconds : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), int64_t{0}}) {
    FileIdentity far = s.file;
    far.modifiedSeconds = seconds;
    Address a = s.address;
    a.createdCentiseconds = 0xFFFFFFFF;
    a.updatedCentiseconds = 0xFFFFFFFF;
    Renewals renewals;
    renewals.Obtained(a, far, std::numeric_limits<int64_t>::max(),
                      [] { return std::optional<int64_t>(std::numeric_limits<int64_t>::max()); }, s.clock);
  }
}

TEST(NetworkdDescribe, TheAddresssValidLifetimeEnd) {
  const Json reply = Json::parse(Fixture("kea-describe.json"));
  const std::string describe = reply["data"][0];
  EXPECT_EQ(ValidLifetimeEnd(describe, A("198.18.0.100")), 9179856480);
  EXPECT_FALSE(ValidLifetimeEnd(describe, A("198.18.0.101"))) << "an address the link does not have";
  struct Case {
    const char* json;
    std::optional<int64_t> ends;
  };
  const Case cases[] = {
      {R"({"Addresses":[{"Family":2,"Address":[198,18,0,100],"ValidLifetimeUSec":5}]})", 5},  // as later versions write it
      {R"({"Addresses":[{"Family":2,"Address":[198,18,0,100]}]})", std::nullopt},  // forever
      {R"({"Addresses":[{"Family":10,"Address":[198,18,0,100],"ValidLifetimeUsec":5}]})", std::nullopt},
      {R"({"Addresses":[{"Family":2,"Address":[198,18,0,100],"ValidLifetimeUsec":-5}]})", std::nullopt},
      {R"({"Addresses":[{"Family":2,"Address":[198,18,0,100],"ValidLifetimeUsec":18446744073709551615}]})",
       std::nullopt},
      {R"({"Addresses":[{"Family":2,"Address":"198.18.0.100","ValidLifetimeUsec":5}]})", std::nullopt},
      {R"({"Addresses":{}})", std::nullopt},
      {R"([1,2])", std::nullopt},
      {R"({"Addresses":[)", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidLifetimeEnd(c.json, A("198.18.0.100")), c.ends) << c.json;
  EXPECT_EQ(LinkPath(2), "/org/freedesktop/network1/link/_32");
  EXPECT_EQ(LinkPath(4096), "/org/freedesktop/network1/link/_34096");
}

int64_t Now(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

// The client: the lease file the real networkd left after three renewals,
// the address renewed since it was written, networkd's account on a bus
// served here.
class NetworkdOnItsBus : public testing::Test {
 protected:
  NetworkdOnItsBus() {
    std::filesystem::create_directories(tree_.Path("run/dbus"));
    bus_ = std::make_unique<net_test::FakeSystemBus>(tree_.Path("run/dbus/system_bus_socket"));
    bus_->Own("org.freedesktop.network1");
    tree_.Write("run/systemd/netif/leases/2", Fixture("kea-lease"));
  }

  // The file written now, the address made with it 30 s after boot...
  void WrittenWithTheAddress(Address& a, uint32_t madeAt) {
    const int64_t written = Now(CLOCK_REALTIME) - Now(CLOCK_MONOTONIC) + int64_t{madeAt} * 10'000'000 + 350'000'000;
    const timespec times[2] = {{0, UTIME_OMIT}, {written / 1'000'000'000, written % 1'000'000'000}};
    ASSERT_EQ(utimensat(AT_FDCWD, tree_.Path("run/systemd/netif/leases/2").c_str(), times, 0), 0);
    a.haveLifetimes = true;
    a.validSeconds = 60;
    a.createdCentiseconds = madeAt;
    a.updatedCentiseconds = madeAt;
  }

  // ... and networkd's account of a renewal at that stamp, a lease of 60 s.
  void RenewedOnTheBus(Address& a, uint32_t renewedAt, int64_t realMoment) {
    a.updatedCentiseconds = renewedAt;
    Json reply = Json::parse(Fixture("kea-describe.json"));
    Json link = Json::parse(reply["data"][0].get<std::string>());
    const int64_t sinceBoot = realMoment - (Now(CLOCK_REALTIME) - Now(CLOCK_BOOTTIME));
    for (Json& address : link["Addresses"])
      if (address["Family"] == AF_INET) address["ValidLifetimeUsec"] = sinceBoot / 1000 + 60'000'000;
    reply["data"][0] = link.dump();
    bus_->Answer("/org/freedesktop/network1/link/_32", "org.freedesktop.network1.Link", "Describe", reply);
  }

  int Describes() const {
    int n = 0;
    for (const std::string& call : bus_->Calls()) n += call == "Describe /org/freedesktop/network1/link/_32";
    return n;
  }

  ClientTree tree_;
  std::unique_ptr<net_test::FakeSystemBus> bus_;
};

TEST_F(NetworkdOnItsBus, ARenewalTheFileDoesNotTellIsNetworkdsOwnTime) {
  Adapter eth0 = tree_.Adapter("eth0", 2, {"198.18.0.100"});
  const uint32_t now = SinceBootCentiseconds();
  WrittenWithTheAddress(eth0.addresses[0], now - 9000);
  // The first lease: the file tells, the bus is not asked.
  const DhcpHold first = tree_.HoldOf(eth0);
  ASSERT_EQ(first.state, LeaseState::kHeld);
  EXPECT_EQ(first.lease.expires - first.lease.obtained, 60);
  EXPECT_EQ(Describes(), 0);
  // Renewed 30 s later: networkd's own moment, asked once.
  const int64_t renewed = (first.lease.obtained + 30) * 1'000'000'000LL + 600'000'000;
  RenewedOnTheBus(eth0.addresses[0], now - 6000, renewed);
  for (int look = 0; look < 3; ++look) {
    const DhcpHold hold = tree_.HoldOf(eth0);
    EXPECT_EQ(hold.lease.obtained, first.lease.obtained + 30);
    EXPECT_EQ(hold.lease.expires, first.lease.obtained + 90);
  }
  EXPECT_EQ(Describes(), 1);
}

}  // namespace
}  // namespace dev::net::networkd
