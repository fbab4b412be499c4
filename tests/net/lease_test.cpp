// What every client's lease shares: address texts, numbers, the kernel's times.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "device/core/dotted_quad.h"
#include "device/net/clients/dhcpcd/dhcpcd.h"
#include "device/net/clients/networkd/networkd.h"
#include "device/net/lease.h"
#include "device/net/lease_times.h"
#include "device/net/text_tables.h"
#include "device/net/time_sum.h"
#include "tests/net/addresses.h"

namespace dev::net {
namespace {

using net_test::A;

TEST(AddressText, OnlyWholeAddressesAndNumbers) {
  EXPECT_EQ(core::ParseIPv4("198.18.0.1"), A("198.18.0.1"));
  for (const char* bad : {"", "198.18.0", "198.18.0.256", "198.18.0.1 ", "::1", "198.18.0.1.2.3.4.5.6"})
    EXPECT_FALSE(core::ParseIPv4(bad)) << bad;
  EXPECT_FALSE(core::ParseIPv4List("198.18.0.1, x"));
  EXPECT_EQ(core::ParseIPv4List(" 198.18.0.1,198.18.0.2 ")->size(), 2u);
  EXPECT_EQ(ParseDecimal("3600"), 3600);
  for (const char* bad : {"", "-1", "12a", "99999999999999999999"}) EXPECT_FALSE(ParseDecimal(bad)) << bad;
}

TEST(AddressText, DottedQuadsAndMasksOfEveryPrefix) {
  struct Case {
    unsigned prefix;
    const char* mask;
  };
  const Case cases[] = {{0, "0.0.0.0"},         {1, "128.0.0.0"},       {8, "255.0.0.0"},
                        {23, "255.255.254.0"},  {25, "255.255.255.128"}, {31, "255.255.255.254"},
                        {32, "255.255.255.255"}, {40, "255.255.255.255"}};
  for (const Case& c : cases) EXPECT_EQ(core::DottedQuad(core::PrefixMask(c.prefix)).view(), c.mask) << c.prefix;
  for (const char* text : {"0.0.0.0", "198.18.0.1", "10.100.200.255", "255.255.255.255"})
    EXPECT_EQ(core::DottedQuad(A(text)).view(), text);
}

// Sums of a time and a span from outside stay at the bound they pass.
TEST(LeaseTimes, SumsPastWhat64BitsHoldStayAtTheBound) {
  constexpr int64_t kMost = std::numeric_limits<int64_t>::max(), kLeast = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(TimeSum(1'800'000'000, 3600), 1'800'003'600);
  EXPECT_EQ(TimeSum(1'800'000'000, kMost), kMost);
  EXPECT_EQ(TimeSum(-1'800'000'000, kLeast), kLeast);
  EXPECT_EQ(TimeBefore(kLeast + 5, 10), kLeast);
  EXPECT_EQ(TimeBefore(kMost - 5, -10), kMost);
  EXPECT_EQ(TimeBefore(6092626984, 0xFFFFFFFF), 1797659689);
  // networkd's lifetime and dhcpcd's lease time as large as a record can
  // write them, and a lease file's time at the far end.
  const auto networkd = networkd::ParseLease("ADDRESS=198.18.0.9\nLIFETIME=9223372036854775807\n");
  ASSERT_TRUE(networkd);
  EXPECT_EQ(networkd->ObtainedAt(1'800'000'000).expires, kMost);
  const std::string frame = std::string("protocol=dhcp\0ip_address=198.18.0.9\0dhcp_lease_time=9223372036854775807\0", 72);
  const auto dump = dhcpcd::ParseDump(std::vector<std::string>{frame}, 1'800'000'000);
  ASSERT_TRUE(dump);
  EXPECT_EQ(dump->expires, kMost);
  Lease far;
  SetLeaseTimes(far, kMost - 10, 0xFFFFFFFE);
  EXPECT_EQ(far.expires, kMost);
  SetLeaseTimesByExpiry(far, kLeast + 10, 3600);
  EXPECT_EQ(far.obtained, kLeast);
}

Address Dynamic(uint32_t validSeconds, uint32_t updatedCentiseconds) {
  Address a;
  a.index = 2;
  a.address = A("198.18.0.10");
  a.haveLifetimes = true;
  a.validSeconds = validSeconds;
  a.updatedCentiseconds = updatedCentiseconds;
  return a;
}

TEST(KernelTimes, FromTheMomentTheLifetimeWasSetAndTheSameOnEveryLook) {
  LeaseTimeMemo memo;
  Clock clock;
  clock.bootTime = 1'000'000;
  clock.sinceBootCentiseconds = 50'050;  // 100.5 s after the address was set
  // The kernel counts 100 whole seconds off the 3600 it was given.
  const Address a = Dynamic(3500, 40'050);
  Lease lease;
  lease.address = a.address;
  FillTimesFromKernel(lease, {a}, clock, memo);
  EXPECT_EQ(lease.obtained, 1'000'400);
  EXPECT_EQ(lease.expires, 1'000'400 + 3600);
  EXPECT_EQ(lease.infinite, false) << "a limited lifetime tells that the lease ends";
  // A moment later the kernel has counted one second more while this clock
  // has not yet passed the next whole second: the times stay.
  Clock later = clock;
  later.sinceBootCentiseconds = 50'140;
  Lease again;
  again.address = a.address;
  FillTimesFromKernel(again, {Dynamic(3499, 40'050)}, later, memo);
  EXPECT_EQ(again.obtained, lease.obtained);
  EXPECT_EQ(again.expires, lease.expires);
}

TEST(KernelTimes, OnlyWhereTheClientsRecordHasNoneAndTheAddressDoesNotLastForever) {
  LeaseTimeMemo memo;
  Clock clock;
  clock.bootTime = 1'000'000;
  clock.sinceBootCentiseconds = 70'000;
  const Address a = Dynamic(600, 60'000);
  Lease partial;
  partial.address = a.address;
  partial.expires = 5;
  FillTimesFromKernel(partial, {a}, clock, memo);
  EXPECT_EQ(partial.expires, 5) << "the client's own time stays";
  EXPECT_EQ(partial.obtained, 1'000'600);
  Address forever = Dynamic(0xFFFFFFFF, 60'010), permanent = Dynamic(600, 60'020);
  permanent.flags = 0x80;  // IFA_F_PERMANENT
  for (const Address& b : {forever, permanent}) {
    Lease none;
    none.address = b.address;
    FillTimesFromKernel(none, {b}, clock, memo);
    EXPECT_EQ(none.obtained, 0);
    EXPECT_EQ(none.expires, 0);
    EXPECT_EQ(none.infinite, std::nullopt) << "nothing told of the lease's length";
  }
}

}  // namespace
}  // namespace dev::net
