// What a dhcpcd daemon replies to -U on its control socket, at each of the
// moments.
#include <cstddef>
#include <cstdint>

#include "device/net/clients/dhcpcd/control.h"
#include "device/net/clients/dhcpcd/dhcpcd.h"
#include "fuzz/net/fuzz_times.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto reply = dev::net::dhcpcd::SplitReply({reinterpret_cast<const char*>(data), size},
                                                  dev::net::dhcpcd::Asking::kDump);
  for (const int64_t obtainedAt : fuzz_net::kMoments) dev::net::dhcpcd::ParseDump(reply.dump, obtainedAt);
  return 0;
}
