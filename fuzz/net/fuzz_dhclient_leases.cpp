// ISC dhclient's leases file.
#include <cstddef>
#include <cstdint>

#include "device/net/clients/dhclient/dhclient.h"

// The parsed leases are dropped: a run checks that parsing ends, not what it yields.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dev::net::dhclient::ParseLeases({reinterpret_cast<const char*>(data), size});
  return 0;
}
