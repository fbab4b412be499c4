/*
 * Asks each client's lookup in turn about an adapter, keeping every lookup once made for the
 * adapters that follow.
 */
#include "device/net/lease_finder.h"

#include "device/net/clients/client.h"
#include "device/net/clients/hold_memory.h"

namespace dev::net {

LeaseFinder::LeaseFinder(Clock clock) : clock_(clock), lookups_(Clients().size()) {}

LeaseFinder::~LeaseFinder() = default;

std::optional<Lease> LeaseFinder::Find(const Adapter& adapter) const {
  std::optional<Lease> managed;
  for (size_t i = 0; i < Clients().size(); ++i) {
    // Made only when the loop gets this far: an earlier return leaves the later clients unread.
    if (!lookups_[i]) lookups_[i] = Clients()[i]->Look();
    std::optional<Lease> lease = lookups_[i]->Find(adapter);
    if (lease && lease->Held()) {
      FillTimesFromKernel(*lease, adapter.addresses, clock_);
      return lease;
    }
    // The first client's answer stands; later ones do not replace it.
    if (!managed) managed = lease;
  }
  if (managed) return managed;
  if (const RememberedHold* hold = Remembered(adapter.link.index, adapter.link.name)) return WithoutLease(*hold->client);
  return std::nullopt;
}

}  // namespace dev::net
