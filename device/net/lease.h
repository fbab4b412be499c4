// A DHCP client's hold on an adapter as the adapter records show it,
// whichever client it is (device/net/clients/client.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dev::net {

class DhcpClient;

struct Lease {
  // The client that manages the adapter; it is the one asked to renew and
  // release. Parsers leave it to the client that reads them.
  const DhcpClient* client = nullptr;
  // The leased address, network order. 0: the client manages the adapter
  // but holds no lease now (released, or still asking); the other fields
  // are then 0 or empty too.
  uint32_t address = 0;
  uint32_t server = 0;         // option 54, network order; 0: not known
  std::vector<uint32_t> wins;  // option 44, network order, in order given
  int64_t obtained = 0;        // seconds since 1970 GMT; 0: not known
  int64_t expires = 0;
  bool Held() const { return address != 0; }
};

// Network-order IPv4 address from dotted-decimal text; nothing for
// anything else.
std::optional<uint32_t> ParseIPv4(std::string_view text);

// Every dotted-decimal address in a list separated by blanks or commas;
// nothing when any item is not an address.
std::optional<std::vector<uint32_t>> ParseIPv4List(std::string_view text);

// A decimal number of at most 19 digits; nothing for anything else.
std::optional<int64_t> ParseDecimal(std::string_view text);

}  // namespace dev::net
