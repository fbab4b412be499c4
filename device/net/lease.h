// A DHCP lease as the adapter records show it, whichever client holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dev::net {

// Which client a lease came from; it is also the one asked to renew or
// release it.
enum class LeaseSource { kDhcpcd, kDhclient, kNetworkd, kNetworkManager, kKernel };

struct Lease {
  LeaseSource source = LeaseSource::kKernel;
  uint32_t address = 0;  // the leased address, network order; 0: not known
  uint32_t server = 0;   // option 54, network order; 0: not known
  std::vector<uint32_t> wins;  // option 44, network order, in order given
  int64_t obtained = 0;  // seconds since 1970 GMT
  int64_t expires = 0;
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
