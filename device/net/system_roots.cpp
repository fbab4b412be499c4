#include "device/net/system_roots.h"

#include <unistd.h>

#include <cstdlib>

namespace dev::net {

SystemRoots SystemRoots::OfThisSystem() {
  SystemRoots roots;
  // What libsystemd's own system-bus connection would read.
  if (const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) roots.namedSystemBus = bus;
  roots.user = geteuid();
  return roots;
}

}  // namespace dev::net
