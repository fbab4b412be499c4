// Where device/net finds the system: every path it reads starts at one of
// these, and whose files, sockets and processes count as the system's is
// told here too. A test points them at a temporary tree of recorded files
// (tests/net/client_tree.h).
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dev::net {

struct SystemRoots {
  std::string proc = "/proc";
  std::string sys = "/sys";
  std::string run = "/run";  // also udev's database, run/udev/data
  std::string varLib = "/var/lib";
  std::string resolvConf = "/etc/resolv.conf";
  // Where the clients' own programs are, in the order they are looked for.
  std::vector<std::string> programFolders = {"/usr/sbin", "/sbin", "/usr/bin", "/bin"};
  // A system bus named for this process (DBUS_SYSTEM_BUS_ADDRESS); without
  // one, the system's at run/dbus/system_bus_socket.
  std::optional<std::string> namedSystemBus;
  // The system's user (root): the owner of a client's sockets, processes
  // and programs.
  uid_t systemUser = 0;
  uid_t user = 0;  // who this process runs as
  // Where this user's releases are remembered from one run to the next
  // (clients/released_file.h); nothing: where there is no folder for it
  // (made only to write one). By default a file in the user's own folder,
  // the one the registry of running instances keeps, named for the
  // network namespace.
  std::function<std::optional<std::string>(bool make)> releasesFile = UsersReleasesFile;

  // That file of this user's own folder.
  static std::optional<std::string> UsersReleasesFile(bool make);

  // The system as this process finds it.
  static SystemRoots OfThisSystem();
};

}  // namespace dev::net
