// NetworkManager on the system bus: the options of a device's DHCP4Config.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "device/net/lease_formats.h"

struct sd_bus;

namespace dev::net {

class NetworkManagerBus {
 public:
  // A connection, or nothing when there is no bus or NetworkManager is not
  // on it.
  static std::unique_ptr<NetworkManagerBus> Connect();
  ~NetworkManagerBus();

  // The options of the interface's active DHCP4Config; nothing when it has
  // none or NetworkManager does not manage it.
  std::optional<DhcpOptions> Dhcp4Options(std::string_view interface) const;

 private:
  explicit NetworkManagerBus(sd_bus* bus) : bus_(bus) {}
  sd_bus* bus_;
};

}  // namespace dev::net
