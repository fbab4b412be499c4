// systemd-networkd's lease file, written at each of the moments.
#include <cstddef>
#include <cstdint>

#include "device/net/clients/networkd/networkd.h"
#include "fuzz/net/fuzz_times.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = dev::net::networkd::ParseLease({reinterpret_cast<const char*>(data), size});
  if (!file) return 0;
  for (const int64_t writtenAt : fuzz_net::kMoments) file->ObtainedAt(writtenAt);
  return 0;
}
