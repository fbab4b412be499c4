/*
 * Reckons when a lease was obtained and when it expires from the time stamp and remaining lifetime
 * the kernel keeps for its address. Clock::Now samples the clocks, TimesOf turns one setting of an
 * address into a pair of times and remembers it, and FillTimesFromKernel copies that pair into the
 * fields a lease lacks.
 */
#include "device/net/lease_times.h"

#include <time.h>

#include "device/net/time_sum.h"

namespace dev::net {
namespace {

constexpr uint32_t kForever = 0xFFFFFFFFu;
constexpr uint32_t kPermanent = 0x80;  // IFA_F_PERMANENT

int64_t Nanoseconds(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

}  // namespace

std::pair<int64_t, int64_t> LeaseTimeMemo::TimesOf(const Address& a, const Clock& clock) {
  const Setting setting{a.index, a.address, a.updatedCentiseconds};
  if (const auto known = reckoned_.find(setting); known != reckoned_.end()) return known->second;
  const int64_t obtained = TimeSum(clock.bootTime, a.updatedCentiseconds / 100);
  // The time stamp counts hundredths of a second since boot, in 32 bits.
  const uint32_t passed = (static_cast<uint32_t>(clock.sinceBootCentiseconds) - a.updatedCentiseconds) / 100;
  // validSeconds is what remained at the look, so the seconds since the setting are added back:
  // set at 5000 centiseconds and looked at when the clock reads 8000, with 570 s left, passed is
  // 30 and the end lies 600 s after obtained.
  const std::pair<int64_t, int64_t> times{obtained, TimeSum(obtained, int64_t{a.validSeconds} + passed)};
  // Bounds the memo; a setting dropped here is reckoned afresh at its next look.
  if (reckoned_.size() >= 65536) reckoned_.clear();
  reckoned_.emplace(setting, times);
  return times;
}

Clock Clock::Now() {
  const int64_t real = Nanoseconds(CLOCK_REALTIME), sinceBoot = Nanoseconds(CLOCK_MONOTONIC);
  const int64_t sinceBootWithSuspend = Nanoseconds(CLOCK_BOOTTIME);
  Clock c;
  c.now = real / 1'000'000'000;
  c.sinceBootCentiseconds = sinceBoot / 10'000'000;
  c.monotonicZero = real - sinceBoot;
  c.boottimeZero = real - sinceBootWithSuspend;
  // Whole seconds, so that the moment of boot reads the same every time.
  c.bootTime = c.monotonicZero / 1'000'000'000;
  return c;
}

void FillTimesFromKernel(Lease& lease, const std::vector<Address>& addresses, const Clock& clock,
                         LeaseTimeMemo& memo) {
  if (lease.obtained != 0 && (lease.expires != 0 || NeverEnds(lease))) return;
  for (const Address& a : addresses) {
    if (a.address != lease.address) continue;
    if (!a.haveLifetimes || (a.flags & kPermanent) || a.validSeconds == kForever) return;
    const auto [obtained, expires] = memo.TimesOf(a, clock);
    // A time the client's record does hold is kept over the kernel's.
    if (lease.obtained == 0) lease.obtained = obtained;
    // A limited lifetime tells that the lease ends, and when.
    if (lease.expires == 0 && !NeverEnds(lease)) {
      lease.expires = expires;
      lease.infinite = false;
    }
    return;
  }
}

}  // namespace dev::net
