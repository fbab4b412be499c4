// Lease renewal and release: the client that manages the adapter (or, after
// a release in this run, the one that did) is asked with its own requests.
// Only that adapter's hold is looked up, and while the outcome is awaited
// only its client is asked again. The call returns once the adapter shows
// the outcome, or at the deadline with the lease and the address as the
// client left them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "device/net/adapter.h"
#include "device/net/clients/client.h"
#include "platform/iphelper.h"

namespace dev::net {

struct State;

enum class LeaseRequest { kRenew, kRelease };

// The adapter of an index as it is now, with the address lifetimes of this
// moment and without its hold; nothing when there is none.
using AdapterNow = std::function<std::optional<Adapter>(uint32_t index)>;

// The platform's code: NO_ERROR once the adapter shows the outcome,
// ERROR_TIMEOUT when it does not by the deadline, ERROR_NOT_SUPPORTED when
// no client manages the adapter or the client has no such request,
// ERROR_ACCESS_DENIED unless the system's user asks.
DWORD RequestLease(State& net, uint32_t index, LeaseRequest request, Deadline deadline,
                   const AdapterNow& adapterNow);

}  // namespace dev::net
