// Everything device/net reads from and remembers, in one place, as the
// window system's state is: how often it looks (look_rate.h), the system roots
// it reads, what runs the clients' commands, signals their daemons and
// takes links up or down, the one inotify instance of the clients'
// folders, the system bus, the mirror of the kernel's tables, the adapter
// list made from it and the records laid from that, the lease-time memo,
// the releases remembered, and the clients, who keep what they have read.
// A reset replaces it whole (ResetForTest), so
// that nothing is left over from an earlier test. What stays for the whole
// process lies outside on purpose: the netlink sequence counter
// (netlink_dump.cpp), so that no two dumps share a number, and libsystemd
// once loaded (clients/bus_library.cpp), which never changes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/net/current_adapters.h"
#include "device/net/client_command.h"
#include "device/net/clients/client.h"
#include "device/net/clients/hold_memory.h"
#include "device/net/clients/system_bus.h"
#include "device/net/clients/watched_folder.h"
#include "device/net/kernel_mirror.h"
#include "device/net/lease_times.h"
#include "device/net/look_rate.h"
#include "device/net/system_roots.h"
#include "device/net/text_tables.h"

namespace dev::net {

struct State {
  explicit State(SystemRoots roots = SystemRoots::OfThisSystem(), CommandRunner runner = DefaultRunner(),
                 SignalSender signals = DefaultSignals(), LinkSwitch links = DefaultLinks(),
                 Looks looks = Looks::kEveryQuery, TableScope scope = {});
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  static CommandRunner DefaultRunner();
  static SignalSender DefaultSignals();
  static LinkSwitch DefaultLinks();

  const Looks looks;
  SystemRoots roots;
  CommandRunner runner;
  SignalSender signals;
  LinkSwitch links;
  Watches watches{looks};
  SystemBus bus;
  ClientContext context{roots, watches, bus, runner, signals, links};
  KernelMirror mirror;
  AdapterListCache adapters;
  RecordsCache records;
  LeaseTimeMemo leaseTimes;
  // A state that looks once reads the protocol counters once for all the
  // report's sections.
  std::optional<SnmpTable> snmpOnce;
  HoldMemory releases{roots};
  // In the order an adapter's lease is looked for.
  std::vector<std::unique_ptr<DhcpClient>> clients;
};

// The state of this process.
State& Current();

// Makes the state of this process one that looks once, for a run that ends
// as soon as it has read and written (before its first query); at the one
// link of that name where it is an adapter, for a run that reads it alone;
// without IPv6 for a run that shows none.
void LookOnce(std::string_view onlyLink = {}, bool ipv6 = true);

// Makes the state of this process one that follows the system without
// IPv6, for a screen that shows none (before its first query).
void FollowWithoutIpv6();

// A state of its own for a test: the roots it lays out, and the runner,
// signals and link switch it stands in with; the clients are made anew.
void ResetForTest(SystemRoots roots, CommandRunner runner, SignalSender signals = State::DefaultSignals(),
                  LinkSwitch links = State::DefaultLinks(), Looks looks = Looks::kEveryQuery, TableScope scope = {});

}  // namespace dev::net
