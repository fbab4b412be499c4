#include "startup/adapter_fields.h"

#include <arpa/inet.h>

#include <cstdio>

#include "device/net/clients/client.h"

namespace startup {

std::string DottedText(uint32_t networkOrder) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{networkOrder};
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

std::string MaskText(uint8_t prefix) {
  return DottedText(htonl(prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix)));
}

std::string HardwareText(const dev::net::Link& link) {
  std::string out;
  for (size_t i = 0; i < link.hardwareLength && i < link.hardware.size(); ++i) {
    char part[4];
    std::snprintf(part, sizeof part, "%s%02x", i ? ":" : "", link.hardware[i]);
    out += part;
  }
  return out;
}

std::string_view ClientName(const dev::net::Adapter& adapter) {
  return adapter.lease && adapter.lease->client ? adapter.lease->client->Name() : std::string_view();
}

const dev::net::Lease* HeldLease(const dev::net::Adapter& adapter) {
  return adapter.lease && adapter.lease->Held() ? &*adapter.lease : nullptr;
}

bool IsInfinite(const dev::net::Lease& lease) {
  constexpr int64_t kInfiniteLeaseSeconds = 0xFFFFFFFF;
  return lease.expires - lease.obtained >= kInfiniteLeaseSeconds;
}

}  // namespace startup
