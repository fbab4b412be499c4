// The DHCP clients that can hold an adapter's lease, each behind one seam.
//
//   client.h          this seam: what every client provides, and what the
//                     state gives every client (ClientContext: the roots,
//                     the one inotify instance, the system bus, the runner
//                     of its commands, the signals to a daemon its pid file
//                     names)
//   table.cpp         the clients, in the order an adapter's lease is
//                     looked for: a new client is a folder here and one
//                     line there
//   dhcpcd/           dhcpcd, a manager or one daemon per interface
//                     (daemons.cpp): its lease files, its control sockets
//                     (control, reply), -U for any user (dump)
//   dhclient/         ISC dhclient: its leases files, the running client
//                     (running) and the arguments it was started with
//   networkd/         systemd-networkd: its lease and link state files,
//                     networkctl
//   networkmanager/   NetworkManager's objects on the system bus
//                     (device_objects), its DHCP4Config (dhcp4_options),
//                     nmcli
//   watched_folder.*  folders whose files are looked at again only when
//                     they change, all on one inotify instance
//   system_bus.*, bus_library.*
//                     the system bus at the roots' address, and libsystemd
//                     loaded for it: any client on the bus shares them
//   hold_memory.*     which client held each adapter's lease, for the run
//   processes.*       a client's process under the roots' proc: its
//                     program, owner, and whether it is in our namespaces
//
// A client keeps what it has read (folders, parsed files) as members of its
// own: the state (device/net/net_state.h) owns the clients, and a reset
// makes them anew. Everything a client reads is under the roots, every
// command goes through the context's runner, every bus call through its
// bus: so each is tested without root on a temporary tree of files the
// real client left (tests/net/client_tree.h). Start reading at
// device/net/lease_search.cpp, which asks the clients for an adapter's
// hold, and at device/net/lease_requests.cpp, which asks the client that
// manages an adapter to renew or release it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "device/net/client_command.h"
#include "device/net/lease.h"
#include "device/net/system_roots.h"

namespace dev::net {

struct Adapter;
class SystemBus;
class Watches;

using Deadline = std::chrono::steady_clock::time_point;

// How long a command may take so that it ends by the deadline.
std::chrono::milliseconds Remaining(Deadline deadline);

enum class RequestResult { kAsked, kFailed, kTimedOut, kNotSupported };

// What sends a signal to a client's daemon: kill(), or a test's stand-in.
using SignalSender = std::function<bool(pid_t pid, int signal)>;

// What the state gives every client: where the system's files are, the one
// inotify instance its folders share, the system bus, what runs its
// commands and what signals its daemon.
struct ClientContext {
  const SystemRoots& roots;
  Watches& watches;
  const SystemBus& bus;
  const CommandRunner& runner;
  const SignalSender& signals;

  // The client's own program, as SystemProgram finds it.
  std::optional<std::string> Program(const char* name) const;
  // Runs the command by the deadline; how it ended goes to the trace.
  RequestResult Run(const Command& command, Deadline deadline) const;
  // Signals the daemon its pid file names, once the file names a process
  // of the system's user that runs the program in our namespaces (a pid
  // file outlives its daemon, and another's pid may have taken its
  // number); how it ended goes to the trace.
  RequestResult Signal(const std::string& pidFile, const char* program, int signal) const;
};

// One query's look at what a client keeps (files, sockets, bus objects):
// what all adapters share is
// read once, when the lookup is made.
class LeaseLookup {
 public:
  virtual ~LeaseLookup() = default;
  // The client's hold on the adapter: held for an address the adapter
  // has, managed without a lease, or not managed.
  virtual DhcpHold HoldOn(const Adapter& adapter) = 0;
};

class DhcpClient {
 public:
  virtual ~DhcpClient() = default;

  // Its name as its users know it: "dhcpcd", "dhclient",
  // "systemd-networkd", "NetworkManager".
  virtual std::string_view Name() const = 0;

  virtual std::unique_ptr<LeaseLookup> StartLookup() = 0;

  // Renews a held lease in place, never releasing it first; with none
  // held, gets one again (again: what this client's release left for
  // that). Returns once the client has been asked, by the deadline at the
  // latest; a renewal that cannot reach a server leaves the lease and the
  // address as they were.
  virtual RequestResult Renew(const Adapter& adapter, const DhcpHold& hold, const std::optional<Command>& again,
                              Deadline deadline) = 0;

  // Ends the lease and tells the server; again is set to what gets a
  // lease again from this client.
  virtual RequestResult Release(const Adapter& adapter, const DhcpHold& hold, std::optional<Command>& again,
                                Deadline deadline) = 0;
};

// Every client, in the order an adapter's lease is looked for.
std::vector<std::unique_ptr<DhcpClient>> MakeClients(const ClientContext& context);

// Whether the adapter holds the address (a client's record of an address
// the adapter no longer has is one left behind).
bool HoldsAddress(const Adapter& adapter, uint32_t address);

}  // namespace dev::net
