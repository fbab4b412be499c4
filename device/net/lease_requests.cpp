#include "device/net/lease_requests.h"

#include <algorithm>
#include <chrono>

#include "device/core/trace.h"
#include "device/core/wait.h"
#include "device/net/lease_search.h"
#include "device/net/net_state.h"

namespace dev::net {
namespace {

constexpr std::chrono::milliseconds kLookAgain{100};

DWORD ResultOf(RequestResult r) {
  switch (r) {
    case RequestResult::kAsked:
      return NO_ERROR;
    case RequestResult::kTimedOut:
      return ERROR_TIMEOUT;
    case RequestResult::kNotSupported:
      return ERROR_NOT_SUPPORTED;
    case RequestResult::kFailed:
      break;
  }
  return ERROR_GEN_FAILURE;
}

// Renewed: a lease obtained later than the one held before. Released: no
// lease held any more.
bool AwaitOutcome(State& net, DhcpClient& client, uint32_t index, const DhcpHold& before, LeaseRequest request,
                  Deadline deadline, const AdapterNow& adapterNow) {
  for (;;) {
    DhcpHold now;
    if (const auto adapter = adapterNow(index)) now = LeaseSearch(net, client, Clock::Now()).HoldOf(*adapter);
    const bool held = now.state == LeaseState::kHeld;
    if (request == LeaseRequest::kRelease ? !held
                                          : held && (before.state != LeaseState::kHeld ||
                                                     now.lease.obtained > before.lease.obtained))
      return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    core::PauseUntil(std::min(deadline, std::chrono::steady_clock::now() + kLookAgain));
  }
}

}  // namespace

DWORD RequestLease(State& net, uint32_t index, LeaseRequest request, Deadline deadline,
                   const AdapterNow& adapterNow) {
  if (net.roots.user != net.roots.systemUser) return ERROR_ACCESS_DENIED;
  const std::optional<Adapter> adapter = adapterNow(index);
  if (!adapter) return ERROR_INVALID_PARAMETER;
  // A name that reads as an option is never handed to a client.
  if (!IsPlainArgument(adapter->link.name)) return ERROR_INVALID_PARAMETER;
  const DhcpHold hold = LeaseSearch(net, Clock::Now()).HoldOf(*adapter);
  const char* verb = request == LeaseRequest::kRelease ? "release" : "renew";
  if (hold.state == LeaseState::kNotManaged) {
    core::Trace("net: ", verb, " ", adapter->link.name, ": no DHCP client manages it");
    return ERROR_NOT_SUPPORTED;
  }
  DhcpClient& client = *hold.client;
  const RememberedHold* remembered = net.releases.Remembered(index, adapter->link.name);
  std::optional<Command> again = remembered ? remembered->again : std::nullopt;
  const RequestResult asked = request == LeaseRequest::kRelease ? client.Release(*adapter, hold, again, deadline)
                                                                : client.Renew(*adapter, hold, again, deadline);
  if (asked != RequestResult::kAsked) {
    core::Trace("net: ", verb, " ", adapter->link.name, " by ", client.Name(), ": not done (code ", ResultOf(asked),
                ")");
    return ResultOf(asked);
  }
  if (request == LeaseRequest::kRelease) net.releases.RememberRelease(index, adapter->link.name, client, std::move(again));
  if (AwaitOutcome(net, client, index, hold, request, deadline, adapterNow)) return NO_ERROR;
  core::Trace("net: ", verb, " ", adapter->link.name, " by ", client.Name(), ": asked, but no outcome by the deadline");
  return ERROR_TIMEOUT;
}

}  // namespace dev::net
