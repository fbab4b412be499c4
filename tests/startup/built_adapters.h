// Adapters built by hand for the record writers' tests (--json, --metrics):
// an Ethernet link with the addresses a test gives, and the clients of
// device/net's state to hold its lease.
#pragma once

#include <arpa/inet.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "device/net/adapter.h"
#include "device/net/clients/client.h"
#include "device/net/net_state.h"

namespace test {

inline uint32_t Ip(const char *dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  return a.s_addr;
}

// IPv6 addresses of the benchmarking range 2001:2::/48, and link-local.
inline dev::net::Ipv6Bytes Ip6(const char *text) {
  dev::net::Ipv6Bytes a{};
  inet_pton(AF_INET6, text, a.data());
  return a;
}

inline dev::net::DhcpClient &ClientNamed(std::string_view name) {
  for (const auto &c : dev::net::Current().clients)
    if (c->Name() == name)
      return *c;
  throw std::invalid_argument(std::string(name));
}

// eth0 (index 2), physical, up, with a hardware address, a description,
// these addresses and two default gateways; a global and a link-local
// IPv6 address and an IPv6 default gateway.
inline dev::net::Adapter
EthernetWith(std::vector<dev::net::Address> addresses) {
  dev::net::Adapter a;
  a.link.index = 2;
  a.link.name = "eth0";
  a.link.hardware = {0x02, 0x00, 0x5e, 0x10, 0x00, 0x05};
  a.link.hardwareLength = 6;
  a.description = "eth0, Oribel Ethernet";
  a.link.operState = 6;  // IF_OPER_UP
  a.link.mtu = 1500;
  a.ipv6Addresses = {{2, Ip6("2001:2::5"), 64, 0, 0}, {2, Ip6("fe80::5"), 64, 0x80, 253}};
  a.ipv6Gateways = {{Ip6("fe80::1"), 1024}};
  a.addresses = std::move(addresses);
  a.gateways = {{Ip("198.18.0.1"), 0}, {Ip("198.18.4.1"), 100}};
  return a;
}

} // namespace test
