// Netlink dump replies read as links, IPv4 and IPv6 addresses, IPv4 routes
// and IPv6 default routes, in an aligned copy as the receive buffer would
// hold them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/net/rtnl_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<unsigned char> messages(data, data + size);
  dev::net::ParseLinks(messages);
  dev::net::ParseAddresses(messages);
  dev::net::ParseRoutes(messages);
  dev::net::ParseAddresses6(messages);
  dev::net::ParseDefaultRoutes6(messages);
  return 0;
}
