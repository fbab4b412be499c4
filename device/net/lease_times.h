// Lease times from the kernel's address lifetimes, for a client's lease
// whose record holds none. They are reckoned from the moment the lifetime
// was last set, so that they stay the same from one look to the next.
#pragma once

#include <cstdint>
#include <vector>

#include "device/net/lease.h"
#include "device/net/rtnl_records.h"

namespace dev::net {

// The moment the lease times are reckoned from.
struct Clock {
  int64_t now = 0;                    // seconds since 1970 GMT
  int64_t sinceBootCentiseconds = 0;  // the kernel's address time stamps' clock
  int64_t bootTime = 0;               // seconds since 1970 GMT when that clock read 0
  static Clock Now();
};

// Completes a client's lease with the kernel's times for its address where
// the client's record holds none; an address that is permanent or lasts
// forever gives none.
void FillTimesFromKernel(Lease& lease, const std::vector<Address>& addresses, const Clock& clock);

}  // namespace dev::net
