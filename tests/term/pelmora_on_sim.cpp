// Pelmora's own start-up on a real terminal, with the simulated device in
// place of the live network: the terminal tests' program wherever the live
// backend cannot be linked, the one that can name an adapter anything, and
// one that crashes (--crash-on-renew) or fails (--fail-interface-table,
// --fail-adapters, --fail-host-name) on demand. Such a first argument is
// the test's and is taken off before the start-up sees the rest.
#include <signal.h>

#include <string_view>

#include "device/sim/net/network.h"
#include "device/term/start_up.h"
#include "tests/term/sim_device.h"

int main(int argc, char** argv) {
  dev::sim::Network& net = dev::sim::TheNetwork();
  net.Reset();
  dev::sim::Adapter ethernet;
  ethernet.name = term_test::kSimAdapterName;
  ethernet.description = term_test::kSimDescription;
  ethernet.hardwareAddress = {0x02, 0x00, 0x5e, 0x10, 0x00, 0x05};
  ethernet.index = 2;
  ethernet.dhcpEnabled = true;
  ethernet.addresses = {{term_test::kSimAddress, "255.255.254.0"}};
  ethernet.gateways = {"198.18.0.1"};
  ethernet.dhcpServer = term_test::kSimDhcpServer;
  ethernet.leaseObtained = static_cast<LEASETIME>(term_test::kSimLeaseObtained);
  ethernet.leaseExpires = static_cast<LEASETIME>(term_test::kSimLeaseExpires);
  dev::sim::Adapter hostile;
  hostile.name = "eth1";
  hostile.description = term_test::kSimHostileDescription;
  hostile.index = 3;
  hostile.addresses = {{"198.18.1.7", "255.255.255.0"}};
  net.adapters = {ethernet, hostile};
  net.networkParams.hostName = "handheld";
  net.networkParams.domainName = "oribel.example";
  net.networkParams.dnsServers = {"198.18.0.53"};
  net.socketHostName = "handheld";
  net.hostAddresses = std::vector<std::string>{term_test::kSimAddress};
  const std::string_view demand = argc > 1 ? argv[1] : "";
  bool taken = true;
  if (demand == "--crash-on-renew")
    net.onRenew = [](dev::sim::Network&, ULONG) { ::raise(SIGSEGV); };
  else if (demand == "--fail-interface-table")
    net.forcedInterfaceInfo.sizeQuery = ERROR_NOT_SUPPORTED;  // Renew and Release report it
  else if (demand == "--fail-adapters")
    net.forcedAdaptersInfo.sizeQuery = ERROR_NOT_SUPPORTED;  // the adapter list reports it
  else if (demand == "--fail-host-name")
    net.hostAddresses.reset();  // the statistics command reports it
  else
    taken = false;
  if (taken) {
    argv[1] = argv[0];
    return dev::term::RunOnTerminal(argc - 1, argv + 1);
  }
  return dev::term::RunOnTerminal(argc, argv);
}
