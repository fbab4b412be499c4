// Lease renewal and release on the simulated device: logged, with the
// effect, the outcome and the notice a test set.
#include <functional>
#include <string>

#include "device/core/notice.h"
#include "device/sim/net/network.h"

namespace dev::sim {
namespace {

DWORD LeaseCall(const char* name, PIP_ADAPTER_INDEX_MAP entry, DWORD result,
                const std::function<void(Network&, ULONG)>& effect, const std::u16string& notice) {
  Network& net = TheNetwork();
  if (entry == nullptr) {
    net.Log(std::string(name) + " null");
    return ERROR_INVALID_PARAMETER;
  }
  net.Log(std::string(name) + " " + std::to_string(entry->Index));
  if (effect) effect(net, entry->Index);
  if (!notice.empty()) core::notice::Post(notice);
  return result;
}

}  // namespace
}  // namespace dev::sim

DWORD IpRenewAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) {
  dev::sim::Network& net = dev::sim::TheNetwork();
  return dev::sim::LeaseCall("IpRenewAddress", AdapterInfo, net.renewResult, net.onRenew, net.renewNotice);
}

DWORD IpReleaseAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) {
  dev::sim::Network& net = dev::sim::TheNetwork();
  return dev::sim::LeaseCall("IpReleaseAddress", AdapterInfo, net.releaseResult, net.onRelease, net.releaseNotice);
}
