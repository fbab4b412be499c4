// Lease renewal and release: the client that manages the adapter (or, after
// a release, in this run or an earlier one, the one that did) is asked
// with its own requests, for every user: whether the user may ask is the
// client's to say. A release is remembered (clients/hold_memory.h), and
// forgotten once a renewal brings the lease back. Only that adapter's hold
// is looked up, and while the outcome is awaited only its client is asked
// again. The wait lasts as long as the client's own time-out (kLongestWait
// at most), and the user may end it early; the client carries on then.
// Whatever did not happen as asked is told in the device's notice
// (lease_notice.h), and its reason goes to the trace.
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

// The platform's code: NO_ERROR once the adapter shows the outcome;
// ERROR_TIMEOUT when it does not by the client's time, ERROR_CANCELLED when
// the user stopped waiting first; ERROR_NOT_SUPPORTED when no client
// manages the adapter or the client has no such request;
// ERROR_ACCESS_DENIED when the client does not let this user ask;
// ERROR_INVALID_PARAMETER for an adapter that is gone or whose name reads
// as an option; ERROR_GEN_FAILURE when the client failed.
DWORD RequestLease(State& net, uint32_t index, LeaseRequest request, const AdapterNow& adapterNow);

// When the adapters cannot be read at all, no client is asked: the user is
// told so; ERROR_GEN_FAILURE.
DWORD RefuseUnreadable(LeaseRequest request);

}  // namespace dev::net
