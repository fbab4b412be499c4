// NetworkManager's requests on the system bus, as nmcli makes them, so
// that NetworkManager's own authorisation (polkit) decides and a refusal
// comes back as the bus error it is.
#pragma once

#include <string>

#include "device/net/clients/client.h"

namespace dev::net {
class BusConnection;
}

namespace dev::net::networkmanager {

// Device.Disconnect: the device's connection is taken down, as by
// `nmcli device disconnect`.
RequestResult Disconnect(const BusConnection& bus, const std::string& interface);

// ActivateConnection with the device alone: NetworkManager brings up the
// best connection it has for it, as `nmcli device connect` asks. It
// answers at once; the lease follows.
RequestResult Connect(const BusConnection& bus, const std::string& interface);

}  // namespace dev::net::networkmanager
