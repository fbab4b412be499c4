// dhcpcd's lease file: the server's raw DHCP message.
#include <cstddef>
#include <cstdint>

#include "device/net/lease_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dev::net::ParseDhcpMessage({data, size}, 1'800'000'000);
  return 0;
}
