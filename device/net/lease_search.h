// One query's search for adapters' DHCP holds, asking the state's clients
// in order: a client's lease for an address the adapter holds first; else
// the first client that manages the adapter without a lease; else the
// client a release (of this run or an earlier one) took the lease from,
// while it can take the release back. A release its client's hold does
// not show (DhcpClient::HoldShowsRelease) stands over that hold; a lease
// obtained after a release ends it. An address with a finite lifetime
// and no client behind it is no lease. Where a client's record holds no
// lease times, the kernel's address lifetimes give them (lease_times.h).
#pragma once

#include <memory>
#include <vector>

#include "device/net/adapter.h"
#include "device/net/lease.h"
#include "device/net/lease_times.h"

namespace dev::net {

struct State;
class DhcpClient;
class LeaseLookup;

class LeaseSearch {
 public:
  // Asking every client of the state; what every adapter shares is read
  // once per client, when it is first asked, and the releases file once.
  LeaseSearch(State& net, Clock clock);
  // Asking the one client only.
  LeaseSearch(State& net, DhcpClient& only, Clock clock);
  ~LeaseSearch();

  DhcpHold HoldOf(const Adapter& adapter);

 private:
  State& net_;
  Clock clock_;
  std::vector<DhcpClient*> clients_;
  std::vector<std::unique_ptr<LeaseLookup>> lookups_;  // one per client, made when first asked
};

// Whether any client of the state may now give another hold than before
// (DhcpClient::MayHaveChanged), or the releases another run remembers
// have changed; every client is asked, so that each takes in what changed.
bool HoldsMayHaveChanged(State& net);

}  // namespace dev::net
