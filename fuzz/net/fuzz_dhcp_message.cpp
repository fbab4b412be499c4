// dhcpcd's lease file: the server's raw DHCP message, written at each of
// the moments.
#include <cstddef>
#include <cstdint>

#include "device/net/clients/dhcpcd/dhcpcd.h"
#include "fuzz/net/fuzz_times.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const int64_t issuedAt : fuzz_net::kMoments) dev::net::dhcpcd::ParseDhcpMessage({data, size}, issuedAt);
  return 0;
}
