/*
 * Builds the default system roots from the environment and the effective user, and names the file
 * that holds a user's releases.
 */
#include "device/net/system_roots.h"

#include <unistd.h>

#include <cstdlib>

#include "device/core/instance_folder.h"
#include "device/core/namespaces.h"
#include "device/core/trace.h"

namespace dev::net {

SystemRoots SystemRoots::OfThisSystem() {
  SystemRoots roots;
  // What libsystemd's own system-bus connection would read.
  if (const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) roots.namedSystemBus = bus;
  roots.user = geteuid();
  return roots;
}

std::optional<std::string> SystemRoots::UsersReleasesFile(bool make) {
  using core::instances::Making;
  const core::instances::Folder folder = core::instances::FindUsersFolder(make ? Making::kMake : Making::kLookOnly);
  for (const std::string& notice : folder.notices) core::Trace("net: releases: ", notice);
  // No folder means no file name, also when only looking.
  if (!folder.path) return std::nullopt;
  // The tag keeps network namespaces from sharing one file.
  return *folder.path + "/released." + core::NetworkNamespaceTag();
}

}  // namespace dev::net
