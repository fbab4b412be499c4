// ConnMan: its services on the system bus (net.connman), readable by any
// user. A service names its interface (Ethernet.Interface) and how it is
// configured (IPv4.Configuration.Method "dhcp"); a connected one tells its
// address (IPv4.Address). No lease time, server or WINS server is on the
// bus, nor in its files. Connect and Disconnect of the service are its
// requests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dev::net {
class BusConnection;
class DhcpClient;
struct ClientContext;
}  // namespace dev::net

namespace dev::net::connman {

std::unique_ptr<DhcpClient> MakeClient(const ClientContext& context);

struct Service {
  std::string path;  // its object
  std::string interface;
  std::string state;  // idle, association, configuration, ready, online, disconnect, failure
  bool dhcp = false;  // configured for DHCP, or running it now
  std::optional<uint32_t> leased;  // network order: its address while DHCP gave it
};

// Manager.GetServices, in ConnMan's order (the connected first, then as
// it would connect them); nothing when ConnMan is not on the bus or the
// call fails.
std::optional<std::vector<Service>> Services(const BusConnection& bus);

}  // namespace dev::net::connman
