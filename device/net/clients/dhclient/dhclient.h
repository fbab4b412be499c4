// ISC dhclient: one process for one interface or several (all when it
// names none), started with its own lease, pid and script files; leases in
// the file its -lf names, or in dhclient*.lease(s) under var/lib/dhcp and
// var/lib/dhclient, readable by any user.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/net/client_command.h"
#include "device/net/lease.h"

namespace dev::net {
class DhcpClient;
struct ClientContext;
}  // namespace dev::net

namespace dev::net::dhclient {

std::unique_ptr<DhcpClient> MakeClient(const ClientContext& context);

// A leases file: per interface its last IPv4 lease block, in the order
// the interfaces first appear.
std::vector<std::pair<std::string, Lease>> ParseLeases(std::string_view text);

// /proc/net/packet: the interfaces root's packet sockets are bound to.
// dhclient listens on one for each interface it serves, for as long as it
// runs: where there is none, no dhclient serves the interface.
std::vector<uint32_t> PacketSocketInterfaces(std::string_view procNetPacket);

// What a dhclient's argument vector says: the interfaces it names and the
// lease file it keeps (empty: its default).
struct Arguments {
  std::vector<std::string> interfaces;
  std::string leaseFile;
};
Arguments ReadArguments(const Command& argv);

// The arguments to start the client again with as a daemon: without the
// ones that made it stay in the foreground, release or stop.
Command RestartArguments(const Command& argv);

// Whether the arguments are those RestartArguments leaves of a client
// that serves the interface alone: the ones a release of it left.
bool IsRestartFor(const Command& argv, const std::string& interface);

// The request that stops the running client without a release and without
// its script taking the address away: a client started next takes it over.
Command QuietStop(const Command& argv, const std::string& script);

}  // namespace dev::net::dhclient
