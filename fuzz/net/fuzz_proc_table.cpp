// /proc/net/tcp and /proc/net/udp, counted.
#include <cstddef>
#include <cstdint>

#include "device/net/text_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dev::net::CountTableRows({reinterpret_cast<const char*>(data), size});
  return 0;
}
