// NetworkManager on the system bus: every device with its state and its
// DHCP4Config's options, from one call.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "device/net/clients/networkmanager/networkmanager.h"

struct sd_bus;

namespace dev::net::networkmanager {

struct BusLibrary;

struct Device {
  uint32_t state = 0;   // NM_DEVICE_STATE_*
  std::optional<DhcpOptions> dhcp4;  // of its DHCP4Config, when it has one
};

class NetworkManagerBus {
 public:
  // A connection, or nothing when there is no bus, NetworkManager is not
  // on it, or libsystemd cannot be loaded.
  static std::unique_ptr<NetworkManagerBus> Connect();
  ~NetworkManagerBus();

  // The devices by interface name; nothing when the call fails.
  std::optional<std::map<std::string, Device>> Devices() const;

 private:
  NetworkManagerBus(const BusLibrary& f, sd_bus* bus) : f_(f), bus_(bus) {}
  const BusLibrary& f_;
  sd_bus* bus_;
};

}  // namespace dev::net::networkmanager
