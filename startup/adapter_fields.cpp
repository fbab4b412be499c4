#include "startup/adapter_fields.h"

#include <cstdio>

#include "device/net/clients/client.h"
#include "device/net/dotted_quad.h"

namespace startup {

std::string DottedText(uint32_t networkOrder) { return std::string(dev::net::DottedQuad(networkOrder).view()); }

std::string MaskText(uint8_t prefix) { return DottedText(dev::net::PrefixMask(prefix)); }

std::string HardwareText(const dev::net::Link& link) {
  std::string out;
  for (size_t i = 0; i < link.hardwareLength && i < link.hardware.size(); ++i) {
    char part[4];
    std::snprintf(part, sizeof part, "%s%02x", i ? ":" : "", link.hardware[i]);
    out += part;
  }
  return out;
}

bool Managed(const dev::net::Adapter& adapter) { return adapter.dhcp.state != dev::net::LeaseState::kNotManaged; }

std::string_view ClientName(const dev::net::Adapter& adapter) {
  return Managed(adapter) && adapter.dhcp.client ? adapter.dhcp.client->Name() : std::string_view();
}

const dev::net::Lease* HeldLease(const dev::net::Adapter& adapter) {
  return adapter.dhcp.state == dev::net::LeaseState::kHeld ? &adapter.dhcp.lease : nullptr;
}

bool IsInfinite(const dev::net::Lease& lease) {
  constexpr int64_t kInfiniteLeaseSeconds = 0xFFFFFFFF;
  return lease.expires - lease.obtained >= kInfiniteLeaseSeconds;
}

}  // namespace startup
