// The DHCP clients' own records of a lease, each parsed from a buffer.
// Times the record does not hold stay 0; the adapter records then take them
// from the kernel's address lifetimes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/net/lease.h"

namespace dev::net {

// dhcpcd: the server's raw DHCP message (BOOTP header, magic cookie,
// options), issued at issuedAt (the file's time).
std::optional<Lease> ParseDhcpMessage(std::span<const unsigned char> message, int64_t issuedAt);

// ISC dhclient: a leases file; per interface its last IPv4 lease block, in
// the order the interfaces first appear.
std::vector<std::pair<std::string, Lease>> ParseDhclientLeases(std::string_view text);

// systemd-networkd: its KEY=VALUE lease file, written at writtenAt.
std::optional<Lease> ParseNetworkdLease(std::string_view text, int64_t writtenAt);

// NetworkManager: the options of an active DHCP4Config, as name and text.
using DhcpOptions = std::vector<std::pair<std::string, std::string>>;
std::optional<Lease> LeaseFromNetworkManager(const DhcpOptions& options);

}  // namespace dev::net
