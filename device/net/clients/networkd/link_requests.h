// systemd-networkd's requests on the system bus, as networkctl makes them,
// so that networkd's own authorisation (polkit) decides and a refusal
// comes back as the bus error it is.
#pragma once

#include <cstdint>

#include "device/net/clients/client.h"

namespace dev::net {
class BusConnection;
}

namespace dev::net::networkd {

// Whether the networkd on the bus serves this process's network
// namespace, which networkctl checks before it asks: one of another
// namespace, behind a shared /run, knows other links by the same numbers.
RequestResult ServesOurNamespace(const BusConnection& bus);

// Manager.RenewLink: networkd renews the link's lease (in place) or asks
// for one, as `networkctl renew` does.
RequestResult RenewLink(const BusConnection& bus, uint32_t index);

}  // namespace dev::net::networkd
