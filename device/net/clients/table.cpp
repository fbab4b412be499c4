// The clients in the order an adapter's lease is looked for. A client
// whose record of a lease the adapter holds is found first wins: those
// whose lease is no more than the adapter's address come last.
#include "device/net/clients/client.h"
#include "device/net/clients/connman/connman.h"
#include "device/net/clients/dhclient/dhclient.h"
#include "device/net/clients/dhcpcd/dhcpcd.h"
#include "device/net/clients/networkd/networkd.h"
#include "device/net/clients/networkmanager/networkmanager.h"
#include "device/net/clients/udhcpc/udhcpc.h"

namespace dev::net {

std::vector<std::unique_ptr<DhcpClient>> MakeClients(const ClientContext& context) {
  std::vector<std::unique_ptr<DhcpClient>> clients;
  clients.push_back(dhcpcd::MakeClient(context));
  clients.push_back(dhclient::MakeClient(context));
  clients.push_back(networkd::MakeClient(context));
  clients.push_back(networkmanager::MakeClient(context));
  clients.push_back(udhcpc::MakeClient(context));
  clients.push_back(connman::MakeClient(context));
  return clients;
}

}  // namespace dev::net
