// NetworkManager's objects on the system bus: every device with its state
// and its DHCP4Config's options, from one GetManagedObjects call.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "device/net/clients/networkmanager/networkmanager.h"

namespace dev::net {
class BusConnection;
}

namespace dev::net::networkmanager {

struct Device {
  uint32_t state = 0;   // NM_DEVICE_STATE_*
  std::optional<DhcpOptions> dhcp4;  // of its DHCP4Config, when it has one
};

// The devices by interface name; nothing when NetworkManager is not on the
// bus or the call fails.
std::optional<std::map<std::string, Device>> Devices(const BusConnection& bus);

}  // namespace dev::net::networkmanager
