// What --json and --metrics both write of an adapter's record, made in one
// place so that the two always say the same: address texts, the lease a
// client holds and its times, and the client's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/net/adapter.h"

namespace startup {

// Dotted-decimal text of a network-order IPv4 address.
std::string DottedText(uint32_t networkOrder);

// The subnet mask of a prefix length, dotted.
std::string MaskText(uint8_t prefix);

// The link's hardware address as lower-case hex pairs with colons; empty
// for a link without one.
std::string HardwareText(const dev::net::Link& link);
// Two lower-case hex digits.
void AppendHex(std::string& out, unsigned char byte);

// An IPv6 address as text, shortest form (RFC 5952).
std::string Ipv6Text(const dev::net::Ipv6Bytes& address);

// The link's operational state (IF_OPER_*) as ip shows it: "UP", "DOWN",
// "LOWERLAYERDOWN", "UNKNOWN", ...
std::string OperStateText(uint8_t state);

// An address's scope (RT_SCOPE_*) as ip shows it: "global", "link",
// "host", "site", or the number.
std::string ScopeText(uint8_t scope);

// Whether a DHCP client manages the adapter, with or without a lease.
bool Managed(const dev::net::Adapter& adapter);

// The name of the client that manages the adapter ("dhcpcd", ...); empty
// when none does.
std::string_view ClientName(const dev::net::Adapter& adapter);

// The lease the adapter's client holds, with its times; null while none
// manages it or the one that does holds no lease.
const dev::net::Lease* HeldLease(const dev::net::Adapter& adapter);

}  // namespace startup
