// Lease renewal and release: the client that manages the adapter (or, after
// a release in this run, the one that did) is asked with its own requests.
// The call returns once the adapter shows the outcome, or after a bounded
// time with the lease and the address as the client left them.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "device/core/busy.h"
#include "device/core/wait.h"
#include "device/net/adapters.h"
#include "device/net/clients/client.h"
#include "device/net/clients/hold_memory.h"
#include "platform/iphelper.h"

namespace {

using dev::net::Lease;

// The caller looks at the adapter right after the call, and waits for it
// meanwhile: everything a request does ends within this.
constexpr std::chrono::seconds kLimit{10};

std::optional<Lease> LeaseOf(uint32_t index) {
  if (const auto adapters = dev::net::CurrentAdapters())
    for (const dev::net::Adapter& a : *adapters)
      if (a.link.index == index) return a.lease;
  return std::nullopt;
}

// Renewed: a lease obtained later than the one held before. Released: no
// lease held any more.
bool AwaitOutcome(uint32_t index, const Lease& before, bool release, dev::net::Deadline deadline) {
  for (;;) {
    const auto now = LeaseOf(index);
    const bool held = now && now->Held();
    if (release ? !held : held && (!before.Held() || now->obtained > before.obtained)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    dev::core::PauseUntil(std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
  }
}

DWORD ResultOf(dev::net::RequestResult r) {
  switch (r) {
    case dev::net::RequestResult::kAsked:
      return NO_ERROR;
    case dev::net::RequestResult::kTimedOut:
      return ERROR_TIMEOUT;
    case dev::net::RequestResult::kNotSupported:
      return ERROR_NOT_SUPPORTED;
    case dev::net::RequestResult::kFailed:
      break;
  }
  return ERROR_GEN_FAILURE;
}

DWORD AskClient(PIP_ADAPTER_INDEX_MAP adapterInfo, bool release) {
  // Requests and the wait for their outcome can take seconds: one busy
  // call, so the screen shows it from the first moment to the last.
  dev::core::busy::Call busy;
  if (adapterInfo == nullptr) return ERROR_INVALID_PARAMETER;
  // Only an administrator may change a lease.
  if (geteuid() != 0) return ERROR_ACCESS_DENIED;
  const auto adapters = dev::net::CurrentAdapters();
  if (!adapters) return ERROR_GEN_FAILURE;
  for (const dev::net::Adapter& a : *adapters) {
    if (a.link.index != adapterInfo->Index) continue;
    // A name that reads as an option is never handed to a client.
    if (!dev::net::IsPlainArgument(a.link.name)) return ERROR_INVALID_PARAMETER;
    if (!a.lease) return ERROR_NOT_SUPPORTED;
    const dev::net::DhcpClient& client = *a.lease->client;
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    const dev::net::RememberedHold* remembered = dev::net::Remembered(a.link.index, a.link.name);
    std::optional<dev::net::Command> again = remembered ? remembered->again : std::nullopt;
    const dev::net::RequestResult asked =
        release ? client.Release(a, *a.lease, again, deadline) : client.Renew(a, *a.lease, again, deadline);
    if (asked != dev::net::RequestResult::kAsked) return ResultOf(asked);
    if (release) dev::net::RememberRelease(a.link.index, a.link.name, client, std::move(again));
    return AwaitOutcome(a.link.index, *a.lease, release, deadline) ? NO_ERROR : ERROR_TIMEOUT;
  }
  return ERROR_INVALID_PARAMETER;
}

}  // namespace

DWORD IpRenewAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) { return AskClient(AdapterInfo, false); }

DWORD IpReleaseAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) { return AskClient(AdapterInfo, true); }
