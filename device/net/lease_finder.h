// Finds each adapter's DHCP lease in whichever client holds it: dhcpcd,
// ISC dhclient, systemd-networkd, NetworkManager, and else the kernel's
// address lifetimes. A client's record counts only while its address is on
// the adapter, so leases left behind by a client no longer in charge are
// passed over.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "device/net/adapters.h"
#include "device/net/lease.h"
#include "device/net/lease_formats.h"

namespace dev::net {

// The moment the lease times are reckoned from.
struct Clock {
  int64_t now = 0;                  // seconds since 1970 GMT
  int64_t sinceBootCentiseconds = 0;  // the kernel's address time stamps' clock
  static Clock Now();
};

// The kernel's view: an address that is not permanent and has a finite
// valid lifetime is a lease that expires then.
std::optional<Lease> LeaseFromLifetimes(const Address& address, const Clock& clock);

// Completes a client's lease with the kernel's times for its address where
// the client's record holds none.
void FillTimesFromKernel(Lease& lease, const std::vector<Address>& addresses, const Clock& clock);

class NetworkManagerBus;

class LeaseFinder {
 public:
  // Reads what every adapter shares once: directory listings and
  // dhclient's files. NetworkManager's bus is connected to when an adapter
  // first needs it.
  explicit LeaseFinder(Clock clock);
  ~LeaseFinder();

  std::optional<Lease> Find(const Adapter& adapter) const;

 private:
  std::optional<Lease> FromDhcpcd(const Adapter& adapter) const;
  std::optional<Lease> FromDhclient(const Adapter& adapter) const;
  std::optional<Lease> FromNetworkd(const Adapter& adapter) const;
  std::optional<Lease> FromNetworkManager(const Adapter& adapter) const;

  Clock clock_;
  std::vector<std::string> dhcpcdFiles_;
  std::unordered_set<std::string> networkdFiles_;
  std::vector<std::pair<std::string, Lease>> dhclientLeases_;
  mutable bool busAsked_ = false;
  mutable std::unique_ptr<NetworkManagerBus> bus_;
};

// Where the clients keep their leases.
inline constexpr const char* kDhcpcdLeaseDirectory = "/var/lib/dhcpcd";
inline constexpr const char* kDhclientLeaseDirectories[] = {"/var/lib/dhcp", "/var/lib/dhclient"};
inline constexpr const char* kNetworkdLeaseDirectory = "/run/systemd/netif/leases";

}  // namespace dev::net
