// Lease renewal and release on the simulated device: logged, with the
// effect and the outcome a test set.
#include <functional>
#include <string>

#include "device/sim/net/network.h"

namespace dev::sim {
namespace {

DWORD LeaseCall(const char* name, PIP_ADAPTER_INDEX_MAP entry, DWORD result,
                const std::function<void(Network&, ULONG)>& effect) {
  Network& net = TheNetwork();
  if (entry == nullptr) {
    net.Log(std::string(name) + " null");
    return ERROR_INVALID_PARAMETER;
  }
  net.Log(std::string(name) + " " + std::to_string(entry->Index));
  if (effect) effect(net, entry->Index);
  return result;
}

}  // namespace
}  // namespace dev::sim

DWORD IpRenewAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) {
  dev::sim::Network& net = dev::sim::TheNetwork();
  return dev::sim::LeaseCall("IpRenewAddress", AdapterInfo, net.renewResult, net.onRenew);
}

DWORD IpReleaseAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) {
  dev::sim::Network& net = dev::sim::TheNetwork();
  return dev::sim::LeaseCall("IpReleaseAddress", AdapterInfo, net.releaseResult, net.onRelease);
}
