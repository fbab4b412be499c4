// An adapter as the IP Helper lists it: a link of the kernel's with its
// IPv4 addresses, default gateways, description and DHCP hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/net/lease.h"
#include "device/net/rtnl_messages.h"

namespace dev::net {

struct Adapter {
  Link link;
  unsigned type = 0;  // MIB_IF_TYPE_* / IF_TYPE_*
  std::string description;
  std::vector<Address> addresses;  // kernel order
  std::vector<uint32_t> gateways;  // default routes through the link
  DhcpHold dhcp;
};

}  // namespace dev::net
