/*
 * Chooses an adapter's gateway and address by scanning its lists; the results point into those
 * lists and last only while they stay unchanged.
 */
#include "device/net/adapter.h"


#include <algorithm>

namespace dev::net {

const Gateway* PreferredGateway(const std::vector<Gateway>& gateways) {
  const Gateway* preferred = nullptr;
  for (const Gateway& g : gateways)
    if (g.tos == 0 && (preferred == nullptr || g.metric < preferred->metric)) preferred = &g;
  return preferred;
}

const Address* PrimaryAddress(const Adapter& adapter) {
  const auto& list = adapter.addresses;
  // A held lease whose address is not in the list falls through to the ordinary choice.
  if (adapter.dhcp.state == LeaseState::kHeld)
    for (const Address& a : list)
      if (a.address == adapter.dhcp.lease.address) return &a;
  const auto primary = std::find_if(list.begin(), list.end(), [](const Address& a) { return !IsSecondary(a); });
  return primary != list.end() ? &*primary : nullptr;
}

}  // namespace dev::net
