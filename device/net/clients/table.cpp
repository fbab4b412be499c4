// The clients in the order an adapter's lease is looked for. A client
// whose record of a lease the adapter holds is found first wins.
#include "device/net/clients/client.h"
#include "device/net/clients/dhclient/dhclient.h"
#include "device/net/clients/dhcpcd/dhcpcd.h"
#include "device/net/clients/networkd/networkd.h"
#include "device/net/clients/networkmanager/networkmanager.h"

namespace dev::net {

std::span<const DhcpClient* const> Clients() {
  static const DhcpClient* const clients[] = {&dhcpcd::Client(), &dhclient::Client(), &networkd::Client(),
                                              &networkmanager::Client()};
  return clients;
}

}  // namespace dev::net
