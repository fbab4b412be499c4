// Everything device/net reads from and remembers, in one place, as the
// window system's state is: the system roots it reads, what runs the
// clients' commands and signals their daemons, the one inotify instance of the clients' folders, the
// system bus, the mirror of the kernel's tables, the adapter list made from
// it, the lease-time memo, the releases of this run, and the clients, who
// keep what they have read. A reset replaces it whole (ResetForTest), so
// that nothing is left over from an earlier test. What stays for the whole
// process lies outside on purpose: the netlink sequence counter
// (netlink_dump.cpp), so that no two dumps share a number, and libsystemd
// once loaded (clients/bus_library.cpp), which never changes.
#pragma once

#include <memory>
#include <vector>

#include "device/net/current_adapters.h"
#include "device/net/client_command.h"
#include "device/net/clients/client.h"
#include "device/net/clients/hold_memory.h"
#include "device/net/clients/system_bus.h"
#include "device/net/clients/watched_folder.h"
#include "device/net/kernel_mirror.h"
#include "device/net/lease_times.h"
#include "device/net/system_roots.h"

namespace dev::net {

struct State {
  explicit State(SystemRoots roots = SystemRoots::OfThisSystem(), CommandRunner runner = DefaultRunner(),
                 SignalSender signals = DefaultSignals());
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  static CommandRunner DefaultRunner();
  static SignalSender DefaultSignals();

  SystemRoots roots;
  CommandRunner runner;
  SignalSender signals;
  Watches watches;
  SystemBus bus;
  ClientContext context{roots, watches, bus, runner, signals};
  KernelMirror mirror;
  AdapterListCache adapters;
  LeaseTimeMemo leaseTimes;
  HoldMemory releases;
  // In the order an adapter's lease is looked for.
  std::vector<std::unique_ptr<DhcpClient>> clients;
};

// The state of this process.
State& Current();

// A state of its own for a test: the roots it lays out, and the runner and
// signals it stands in with; the clients are made anew.
void ResetForTest(SystemRoots roots, CommandRunner runner, SignalSender signals = State::DefaultSignals());

}  // namespace dev::net
