// dhcpcd: a manager for all interfaces (socket run/dhcpcd/sock) or one
// daemon per interface (IF.sock, IF-4.sock); leases in
// var/lib/dhcpcd/IF.lease (IF-SSID.lease on a wireless link), readable by
// root only. Any user may ask the daemon for the lease: dhcpcd -U, on its
// unprivileged control socket (control.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "device/net/client_command.h"
#include "device/net/clients/watched_folder.h"
#include "device/net/lease.h"

namespace dev::net {
class DhcpClient;
struct ClientContext;
}  // namespace dev::net

namespace dev::net::dhcpcd {

std::unique_ptr<DhcpClient> MakeClient(const ClientContext& context);

// A daemon that serves an interface: a manager or one of the interface's
// own, the socket any user may ask it on, and the address-family flags
// dhcpcd's own command line finds it by.
struct Daemon {
  bool manager = false;
  std::optional<std::string> unprivileged;
  Command flags;
  bool operator==(const Daemon&) const = default;
};

// The daemon that serves the interface, by the sockets of run/dhcpcd: a
// daemon's are named after the flags it was started with (IF.sock,
// IF-4.sock, each with its .unpriv.sock), a manager's are sock and
// unpriv.sock. Only sockets of the system's user count.
std::optional<Daemon> DaemonFor(const std::string& interface,
                                const std::unordered_map<std::string, FolderEntry>& sockets, uid_t systemUser);

// The lease file: the server's raw DHCP message (BOOTP header, magic
// cookie, options), issued at issuedAt (the file's time). Times the message
// does not hold stay 0.
std::optional<Lease> ParseDhcpMessage(std::span<const unsigned char> message, int64_t issuedAt);

// What dhcpcd -U tells: a frame of variables for each protocol; the DHCPv4
// one (protocol=dhcp) is the lease, obtained at obtainedAt.
std::optional<Lease> ParseDump(std::span<const std::string> frames, int64_t obtainedAt);

}  // namespace dev::net::dhcpcd
