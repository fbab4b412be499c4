/*
 * Fills in a lease's times, reckoned from its start or from its expiry.
 */
#include "device/net/lease.h"

#include "device/net/time_sum.h"

namespace dev::net {

void SetLeaseTimes(Lease& lease, int64_t obtained, int64_t leaseTime) {
  lease.obtained = obtained;
  lease.infinite = leaseTime == kInfiniteLeaseTime;
  lease.expires = NeverEnds(lease) ? 0 : TimeSum(obtained, leaseTime);
}

void SetLeaseTimesByExpiry(Lease& lease, int64_t expires, std::optional<int64_t> leaseTime) {
  if (leaseTime) lease.obtained = TimeBefore(expires, *leaseTime);
  // An absent lease time compares unequal, so infinite becomes false here, not empty.
  lease.infinite = leaseTime == kInfiniteLeaseTime;
  lease.expires = NeverEnds(lease) ? 0 : expires;
}

}  // namespace dev::net
