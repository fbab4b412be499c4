// busybox udhcpc: one daemon per interface, the one its -i names (eth0
// when none), that keeps no lease record: it tells its script the lease
// and the script sets the address. What it leaves is its pid file (where
// its -p names it; run/udhcpc.IF.pid as Debian's ifupdown starts it) and
// its command line. SIGUSR1 renews (or, with no lease, asks for one),
// SIGUSR2 releases, telling the server; it runs on either way.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/net/client_command.h"
#include "device/net/system_roots.h"

namespace dev::net {
class DhcpClient;
struct ClientContext;
class WatchedFolder;
}  // namespace dev::net

namespace dev::net::udhcpc {

std::unique_ptr<DhcpClient> MakeClient(const ClientContext& context);

// What udhcpc's command line says, read from its first argument on
// (busybox's option rules: clustered short options, a value attached or
// next, long options with "=" or next).
struct Arguments {
  std::string interface = "eth0";  // udhcpc's own default
  std::optional<std::string> pidFile;
  // The discovers it sends (-t) and the seconds it waits after each (-T),
  // its defaults, before it pauses (or, with -n, gives up).
  int64_t discovers = 3;
  int64_t secondsBetween = 3;
  // How long it asks for a lease, as a request is waited for: at most the
  // longest any request is (kLongestWait).
  std::chrono::seconds TimeLimit() const;
};
Arguments ReadArguments(const Command& argv, size_t first);

// A udhcpc of ours: the system's program in our namespaces, run by the
// system's user, named by a pid file in the run folder that its own -p
// names.
struct Running {
  pid_t pid = 0;
  std::string pidFile;
  std::string interface;
  std::chrono::seconds timeLimit{};  // its arguments'
  bool operator==(const Running&) const = default;
};

// Every one the run folder's pid files (udhcpc*.pid) name: the system's
// user's, told as surely as this user may (IsSystemsDaemon).
std::vector<Running> RunningClients(const SystemRoots& roots, WatchedFolder& run);

}  // namespace dev::net::udhcpc
