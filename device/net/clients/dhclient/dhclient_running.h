// The dhclient processes that run in this process's own network and mount
// namespaces (another namespace has interfaces and files of its own that
// merely share our names).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/net/client_command.h"
#include "device/net/system_roots.h"

namespace dev::net::dhclient {

struct Running {
  Command argv;  // [0] the path of its program
  std::vector<std::string> interfaces;  // none: it serves them all
  std::string leaseFile;
  bool Serves(const std::string& interface) const;
};

// Owned by the system's user and started from the system's dhclient. Only
// root can see another user's namespaces and program: for anyone else this
// is empty.
std::vector<Running> RunningClients(const SystemRoots& roots);

std::optional<Running> RunningFor(const SystemRoots& roots, const std::string& interface);

}  // namespace dev::net::dhclient
