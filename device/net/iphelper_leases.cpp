// Lease renewal and release: the client that holds the adapter's lease is
// asked with its own command, for a bounded time.
#include <unistd.h>

#include <chrono>
#include <optional>

#include "device/core/busy.h"
#include "device/core/wait.h"
#include "device/net/adapters.h"
#include "device/net/client_command.h"
#include "platform/iphelper.h"

namespace {

constexpr std::chrono::seconds kLimit{30};
// A client may answer before the new lease is in place; the caller looks at
// the adapter right after the call, so the call waits for it, this long.
constexpr std::chrono::seconds kSettle{10};

std::optional<dev::net::Lease> LeaseOf(uint32_t index) {
  if (const auto adapters = dev::net::CurrentAdapters())
    for (const dev::net::Adapter& a : *adapters)
      if (a.link.index == index) return a.lease;
  return std::nullopt;
}

// Renewed: a lease obtained later than before. Released: none any more.
void AwaitOutcome(uint32_t index, const dev::net::Lease& before, bool release) {
  const auto deadline = std::chrono::steady_clock::now() + kSettle;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto now = LeaseOf(index);
    if (release ? !now : now && now->obtained > before.obtained) return;
    dev::core::PauseUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
  }
}

DWORD AskClient(PIP_ADAPTER_INDEX_MAP adapterInfo, bool release) {
  // Commands and the wait for their outcome can take seconds: one busy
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
    if (a.link.name.empty() || a.link.name[0] == '-') return ERROR_INVALID_PARAMETER;
    if (!a.lease) return ERROR_NOT_SUPPORTED;
    const auto commands = dev::net::ClientCommands(a.lease->source, a.link.name, release);
    if (!commands) return ERROR_NOT_SUPPORTED;
    for (const dev::net::Command& c : *commands) {
      switch (dev::net::Run(c, kLimit)) {
        case dev::net::RunResult::kOk:
          break;
        case dev::net::RunResult::kTimedOut:
          return ERROR_TIMEOUT;
        case dev::net::RunResult::kFailed:
          return ERROR_GEN_FAILURE;
      }
    }
    AwaitOutcome(a.link.index, *a.lease, release);
    return NO_ERROR;
  }
  return ERROR_INVALID_PARAMETER;
}

}  // namespace

DWORD IpRenewAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) { return AskClient(AdapterInfo, false); }

DWORD IpReleaseAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) { return AskClient(AdapterInfo, true); }
