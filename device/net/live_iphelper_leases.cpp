// Lease renewal and release, the platform's calls (lease_requests.h does
// the work): the adapter of the entry's index, as the kernel has it now.
#include "device/core/busy.h"
#include "device/net/current_adapters.h"
#include "device/net/lease_requests.h"
#include "device/net/net_state.h"
#include "platform/iphelper.h"

namespace {

DWORD AskClient(PIP_ADAPTER_INDEX_MAP adapterInfo, dev::net::LeaseRequest request) {
  // Requests and the wait for their outcome can take seconds: one busy
  // call, so the screen shows it from the first moment to the last.
  dev::core::busy::Call busy;
  if (adapterInfo == nullptr) return ERROR_INVALID_PARAMETER;
  if (dev::net::CurrentAdapterList() == nullptr) return dev::net::RefuseUnreadable(request);
  return dev::net::RequestLease(dev::net::Current(), adapterInfo->Index, request, dev::net::CurrentAdapter);
}

}  // namespace

DWORD IpRenewAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) {
  return AskClient(AdapterInfo, dev::net::LeaseRequest::kRenew);
}

DWORD IpReleaseAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) {
  return AskClient(AdapterInfo, dev::net::LeaseRequest::kRelease);
}
