// What the adapter records need from the kernel's link, IPv4 address and
// IPv4 route tables, parsed from dump replies (see netlink_dump.h). Parsers
// take buffers, so tests and fuzzers feed them hand-built messages; what they
// do not know or cannot trust they skip.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dev::net {

struct Link {
  uint32_t index = 0;
  uint16_t type = 0;  // ARPHRD_*
  uint32_t flags = 0;  // IFF_*
  std::string name;
  std::string alias;
  std::string parentDevice;  // the hardware behind the link; empty: virtual
  std::string parentBus;
  std::array<unsigned char, 32> hardware{};
  size_t hardwareLength = 0;
};

struct Address {
  uint32_t index = 0;
  uint32_t address = 0;  // network order
  uint8_t prefix = 0;
  uint32_t flags = 0;  // IFA_F_*
  bool haveLifetimes = false;
  uint32_t validSeconds = 0;  // 0xFFFFFFFF: forever
  uint32_t updatedCentiseconds = 0;  // since boot
};

// One next hop of a route of the main table; a multipath route gives one
// record per hop.
struct Route {
  uint32_t index = 0;  // outgoing interface
  uint32_t gateway = 0;  // network order, 0: none
  uint8_t destinationLength = 0;
  uint8_t type = 0;  // RTN_*
};

std::vector<Link> ParseLinks(std::span<const unsigned char> messages);
std::vector<Address> ParseAddresses(std::span<const unsigned char> messages);
std::vector<Route> ParseRoutes(std::span<const unsigned char> messages);

}  // namespace dev::net
