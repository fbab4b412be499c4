// When systemd-networkd last obtained the lease of an address. networkd
// writes its lease file as it sets the address for a lease it gets anew,
// and leaves the file as it was for a renewal that brings the same lease
// (networkd 252); the kernel stamps every setting of the address's
// lifetimes (IFA_CACHEINFO's tstamp, hundredths of a second since boot),
// and networkd tells on its bus where the valid lifetime it set ends
// (Link.Describe). So, for the address's last setting:
//   - the file's time, where the file is of that setting;
//   - else networkd's end of the valid lifetime, in microseconds on
//     CLOCK_BOOTTIME, less the lease time: the moment networkd set it;
//   - else, without an answer on the bus, the kernel's stamp. It counts
//     jiffies, which stand a constant fraction of a second behind
//     CLOCK_MONOTONIC (0.35 s on the labs' machine), and that offset no
//     user can read from the kernel. The file's time against the stamp of
//     the same setting tells it (the address's creation, cstamp, for a
//     file of the first lease): the offset is kept for the run, as it
//     holds until the next boot.
// Each setting's time, once known, is kept: it reads the same on every
// look, however the clocks' readings fall about a second.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

#include "device/net/files.h"
#include "device/net/lease_times.h"
#include "device/net/rtnl_messages.h"

namespace dev::net::networkd {

class Renewals {
 public:
  // What networkd's bus says of the address: where its valid lifetime
  // ends, in microseconds on CLOCK_BOOTTIME (ValidLifetimeEnd); asked
  // only where the file does not tell.
  using AskBus = std::function<std::optional<int64_t>()>;

  // Seconds since 1970 GMT.
  int64_t Obtained(const Address& address, const FileIdentity& leaseFile, int64_t leaseTime, const AskBus& askBus,
                   const Clock& clock);

 private:
  std::optional<int64_t> stampOffset_;  // nanoseconds the stamps stand behind CLOCK_MONOTONIC
  std::map<std::tuple<uint32_t, uint32_t, uint32_t>, int64_t> known_;  // by link, address, tstamp
};

}  // namespace dev::net::networkd
