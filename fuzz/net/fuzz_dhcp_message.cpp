// dhcpcd's lease file: the server's raw DHCP message.
#include <cstddef>
#include <cstdint>

#include "device/net/clients/dhcpcd/dhcpcd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dev::net::dhcpcd::ParseDhcpMessage({data, size}, 1'800'000'000);
  return 0;
}
