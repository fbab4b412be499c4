// dhcpcd: a manager for all interfaces (socket /run/dhcpcd/sock) or one
// daemon per interface (IF.sock, IF-4.sock); leases in
// /var/lib/dhcpcd/IF.lease (IF-SSID.lease on a wireless link), readable by
// root only. Any user may ask the daemon for the lease: dhcpcd -U, on its
// unprivileged control socket (control.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "device/net/lease.h"

namespace dev::net {
class DhcpClient;
}

namespace dev::net::dhcpcd {

const DhcpClient& Client();

// The lease file: the server's raw DHCP message (BOOTP header, magic
// cookie, options), issued at issuedAt (the file's time). Times the message
// does not hold stay 0.
std::optional<Lease> ParseDhcpMessage(std::span<const unsigned char> message, int64_t issuedAt);

// What dhcpcd -U tells: a frame of variables for each protocol; the DHCPv4
// one (protocol=dhcp) is the lease, obtained at obtainedAt.
std::optional<Lease> ParseDump(std::span<const std::string> frames, int64_t obtainedAt);

}  // namespace dev::net::dhcpcd
