// systemd-networkd's Link.Describe() JSON, as its bus gives it.
#include <cstddef>
#include <cstdint>

#include "device/net/clients/networkd/networkd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dev::net::networkd::ValidLifetimeEnd({reinterpret_cast<const char*>(data), size}, 0x640012c6);  // 198.18.0.100
  return 0;
}
