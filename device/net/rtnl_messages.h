// What the adapter records need from the kernel's link, address and route
// tables (IPv4, and IPv6 addresses and default routes), parsed from dump
// replies (see netlink_dump.h) and from notifications, which carry the same
// messages. Parsers take buffers, so tests and fuzzers feed them hand-built
// messages; what they do not know or cannot trust they skip.
#pragma once

#include <linux/netlink.h>

#include <array>
#include <cstdint>
#include <optional>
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
  std::string kind;        // IFLA_INFO_KIND: "veth", "bridge", "tun", ...; empty for a physical link
  uint8_t operState = 0;   // IF_OPER_*
  uint32_t mtu = 0;
  bool operator==(const Link&) const = default;
};

struct Address {
  uint32_t index = 0;
  uint32_t address = 0;  // the link's own, network order
  uint8_t prefix = 0;
  uint32_t flags = 0;  // IFA_F_*
  bool haveLifetimes = false;
  uint32_t validSeconds = 0;  // left when read; 0xFFFFFFFF: forever
  uint32_t createdCentiseconds = 0;  // since boot, on the kernel's address time-stamp clock
  uint32_t updatedCentiseconds = 0;  // when the lifetimes were last set, on the same clock
  uint32_t readCentiseconds = 0;  // when validSeconds was read, on the same clock
  uint32_t peer = 0;     // IFA_ADDRESS: the peer's on point-to-point links
  uint8_t scope = 0;     // RT_SCOPE_*
  bool operator==(const Address&) const = default;
};

// Whether the kernel holds the address as a secondary one of its subnet.
bool IsSecondary(const Address& address);

using Ipv6Bytes = std::array<unsigned char, 16>;

struct Address6 {
  uint32_t index = 0;
  Ipv6Bytes address{};  // the link's own
  uint8_t prefix = 0;
  uint32_t flags = 0;  // IFA_F_*
  uint8_t scope = 0;   // RT_SCOPE_*
  bool operator==(const Address6&) const = default;
};

// A next hop of an IPv6 default route of the main table.
struct NextHop6 {
  uint32_t index = 0;
  Ipv6Bytes gateway{};  // all zero: none
  bool operator==(const NextHop6&) const = default;
};

struct DefaultRoute6 {
  uint32_t priority = 0;
  std::vector<NextHop6> hops;
  bool operator==(const DefaultRoute6&) const = default;
};

struct NextHop {
  uint32_t index = 0;  // outgoing interface
  uint32_t gateway = 0;  // network order, 0: none
  bool operator==(const NextHop&) const = default;
};

// A route of the main table, with its one next hop or the hops of a
// multipath route.
struct Route {
  uint32_t destination = 0;  // network order
  uint8_t destinationLength = 0;
  uint8_t tos = 0;
  uint8_t type = 0;  // RTN_*
  uint32_t priority = 0;
  uint32_t source = 0;  // preferred source address, network order; 0: none
  std::vector<NextHop> hops;
  bool operator==(const Route&) const = default;
};

// One message of any type that carries the record (RTM_NEWLINK and
// RTM_DELLINK alike); nothing for one that does not or cannot be trusted.
std::optional<Link> LinkOf(const nlmsghdr* nlh);
std::optional<Address> AddressOf(const nlmsghdr* nlh);
std::optional<Route> RouteOf(const nlmsghdr* nlh);
std::optional<Address6> Address6Of(const nlmsghdr* nlh);
// An IPv6 unicast route of the main table to ::/0; nothing for any other.
std::optional<DefaultRoute6> DefaultRoute6Of(const nlmsghdr* nlh);

// Every RTM_NEW* record of a buffer of messages.
std::vector<Link> ParseLinks(std::span<const unsigned char> messages);
std::vector<Address> ParseAddresses(std::span<const unsigned char> messages);
std::vector<Route> ParseRoutes(std::span<const unsigned char> messages);
std::vector<Address6> ParseAddresses6(std::span<const unsigned char> messages);
std::vector<DefaultRoute6> ParseDefaultRoutes6(std::span<const unsigned char> messages);

}  // namespace dev::net
