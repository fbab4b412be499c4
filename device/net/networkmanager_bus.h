// NetworkManager on the system bus: the options of a device's DHCP4Config.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "device/net/lease_formats.h"

struct sd_bus;

namespace dev::net {

struct BusLibrary;

class NetworkManagerBus {
 public:
  // A connection, or nothing when there is no bus, NetworkManager is not
  // on it, or libsystemd cannot be loaded.
  static std::unique_ptr<NetworkManagerBus> Connect();
  ~NetworkManagerBus();

  // The options of the interface's active DHCP4Config; nothing when it has
  // none or NetworkManager does not manage it.
  std::optional<DhcpOptions> Dhcp4Options(std::string_view interface) const;

 private:
  NetworkManagerBus(const BusLibrary& f, sd_bus* bus) : f_(f), bus_(bus) {}
  const BusLibrary& f_;
  sd_bus* bus_;
};

}  // namespace dev::net
