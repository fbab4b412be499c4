// What a dhcpcd daemon replies to -U on its control socket.
#include <cstddef>
#include <cstdint>

#include "device/net/clients/dhcpcd/control.h"
#include "device/net/clients/dhcpcd/dhcpcd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto reply = dev::net::dhcpcd::SplitReply({reinterpret_cast<const char*>(data), size},
                                                  dev::net::dhcpcd::Asking::kDump);
  dev::net::dhcpcd::ParseDump(reply.dump, 1'800'000'000);
  return 0;
}
