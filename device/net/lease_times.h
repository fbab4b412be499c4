// Lease times from the kernel's address lifetimes, for a client's lease
// whose record holds none. They are reckoned from the moment the lifetime
// was last set, so that they stay the same from one look to the next.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "device/net/lease.h"
#include "device/net/rtnl_messages.h"

namespace dev::net {

// The moment the lease times are reckoned from.
struct Clock {
  int64_t now = 0;                    // seconds since 1970 GMT
  int64_t sinceBootCentiseconds = 0;  // CLOCK_MONOTONIC, which the kernel's address time stamps follow
                                      // (a fraction of a second behind: clients/networkd/renewals.h)
  int64_t bootTime = 0;               // seconds since 1970 GMT when that clock read 0
  // Nanoseconds since 1970 GMT when CLOCK_MONOTONIC and CLOCK_BOOTTIME
  // (which goes on through a suspend) read 0.
  int64_t monotonicZero = 0;
  int64_t boottimeZero = 0;
  static Clock Now();
};

// The kernel counts an address's remaining lifetime down in whole seconds
// from the moment it was set, while the clock here reads its own seconds:
// two looks a moment apart can differ by one. So the times of one setting
// of one address, once reckoned, are kept for the run.
class LeaseTimeMemo {
 public:
  // Obtained and expires for the address's current setting.
  std::pair<int64_t, int64_t> TimesOf(const Address& address, const Clock& clock);

 private:
  using Setting = std::tuple<uint32_t, uint32_t, uint32_t>;  // index, address, time stamp
  std::map<Setting, std::pair<int64_t, int64_t>> reckoned_;
};

// Completes a client's lease with the kernel's times for its address where
// the client's record holds none; an address that is permanent or lasts
// forever gives none.
void FillTimesFromKernel(Lease& lease, const std::vector<Address>& addresses, const Clock& clock,
                         LeaseTimeMemo& memo);

}  // namespace dev::net
