// systemd-networkd's lease file.
#include <cstddef>
#include <cstdint>

#include "device/net/clients/networkd/networkd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dev::net::networkd::ParseLease({reinterpret_cast<const char*>(data), size}, 1'800'000'000);
  return 0;
}
