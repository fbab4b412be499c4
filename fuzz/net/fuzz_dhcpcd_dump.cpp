// What dhcpcd -U prints to any user.
#include <cstddef>
#include <cstdint>

#include "device/net/clients/dhcpcd/dhcpcd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dev::net::dhcpcd::ParseDump({reinterpret_cast<const char*>(data), size}, 1'800'000'000);
  return 0;
}
