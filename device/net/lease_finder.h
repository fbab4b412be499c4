// Finds each adapter's DHCP lease by asking the clients of the table
// (device/net/clients/client.h) in order: a client's lease for an address
// the adapter holds first; else the first client that manages the adapter
// without a lease; else the client this run released the lease of. An
// address with a finite lifetime and no client behind it is no lease.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "device/net/adapters.h"
#include "device/net/lease.h"
#include "device/net/lease_times.h"

namespace dev::net {

class LeaseLookup;

class LeaseFinder {
 public:
  // What every adapter shares is read once, when a client is first asked.
  explicit LeaseFinder(Clock clock);
  ~LeaseFinder();

  std::optional<Lease> Find(const Adapter& adapter) const;

 private:
  Clock clock_;
  mutable std::vector<std::unique_ptr<LeaseLookup>> lookups_;  // one per client, made when first asked
};

}  // namespace dev::net
