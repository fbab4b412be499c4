#include "device/net/clients/client.h"

#include <algorithm>

#include "device/net/adapters.h"

namespace dev::net {

std::chrono::milliseconds Remaining(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

RequestResult FromRun(RunResult r) {
  switch (r) {
    case RunResult::kOk:
      return RequestResult::kAsked;
    case RunResult::kTimedOut:
      return RequestResult::kTimedOut;
    case RunResult::kFailed:
      break;
  }
  return RequestResult::kFailed;
}

Lease WithoutLease(const DhcpClient& client) {
  Lease lease;
  lease.client = &client;
  return lease;
}

bool HoldsAddress(const Adapter& adapter, uint32_t address) {
  return std::any_of(adapter.addresses.begin(), adapter.addresses.end(),
                     [&](const Address& a) { return a.address == address; });
}

}  // namespace dev::net
