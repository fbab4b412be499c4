// Pelmora's own start-up on a real terminal, with the simulated device in
// place of the live network: the terminal tests' program wherever the live
// backend cannot be linked, the one that can name an adapter anything, and
// one that crashes (--crash-on-renew) or fails (--fail-interface-table,
// --fail-adapters, --fail-host-name) on demand, or blocks where an ending
// signal must still end it (--renew-reads PATH and so on, below). Such
// arguments are the test's and are taken off before the start-up sees the
// rest.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "device/core/child_process.h"
#include "device/core/wait.h"
#include "device/sim/net/network.h"
#include "startup/start_up.h"
#include "tests/term/sim_device.h"

namespace {

// What a call blocks in, for the ending-signal tests: Renew ("--renew-")
// or the panel's first look at the adapters ("--start-"), and then "reads"
// the FIFO at the path; "runs" a child command that writes its pid to the
// path and sleeps, with a child of its own; "waits" after writing the path,
// the way the renewal of a lease waits for the new one.
bool BlockOnDemand(dev::sim::Network& net, std::string_view demand, const std::string& path) {
  using namespace std::chrono_literals;
  std::function<void()> block;
  const std::string_view how = demand.substr(std::min(demand.size(), std::string_view("--renew-").size()));
  if (how == "reads")
    block = [path] {
      const int fd = ::open(path.c_str(), O_RDONLY);
      char byte = 0;
      [[maybe_unused]] ssize_t ignored = ::read(fd, &byte, 1);
    };
  else if (how == "runs")
    block = [path] {
      dev::core::RunChild({{"/bin/sh", "-c", "echo $$ > \"$0\"; sleep 600 & wait", path}, std::nullopt, 0}, 600s);
    };
  else if (how == "waits")
    block = [path] {
      std::ofstream(path) << "waiting\n";
      dev::core::PauseUntil(dev::core::WaitClock::now() + 600s);
    };
  else
    return false;
  if (demand.starts_with("--renew-"))
    net.onRenew = [block](dev::sim::Network&, ULONG) { block(); };
  else if (demand.starts_with("--start-"))
    net.onAdaptersInfo = [block](dev::sim::Network&) { block(); };
  else
    return false;
  return true;
}

}  // namespace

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
  int taken = 1;  // how many arguments are the test's
  if (demand == "--crash-on-renew")
    net.onRenew = [](dev::sim::Network&, ULONG) { ::raise(SIGSEGV); };
  else if (demand == "--fail-interface-table")
    net.forcedInterfaceInfo.sizeQuery = ERROR_NOT_SUPPORTED;  // Renew and Release report it
  else if (demand == "--fail-adapters")
    net.forcedAdaptersInfo.sizeQuery = ERROR_NOT_SUPPORTED;  // the adapter list reports it
  else if (demand == "--fail-host-name")
    net.hostAddresses.reset();  // the statistics command reports it
  else if (argc > 2 && BlockOnDemand(net, demand, argv[2]))
    taken = 2;
  else
    taken = 0;
  if (taken > 0) {
    argv[taken] = argv[0];
    return startup::RunOnTerminal(argc - taken, argv + taken);
  }
  return startup::RunOnTerminal(argc, argv);
}
