// The DHCP clients that can hold an adapter's lease, each behind one seam.
//
//   client.h          this seam: what every client provides, and what the
//                     state gives every client (ClientContext: the roots,
//                     the one inotify instance, the system bus, the runner
//                     of its commands, the signals to a daemon its pid file
//                     names, the link switch)
//   table.cpp         the clients, in the order an adapter's lease is
//                     looked for: a new client is a folder here and one
//                     line there
//   dhcpcd/           dhcpcd, a manager or one daemon per interface
//                     (daemons.cpp): its lease files, its control sockets
//                     (control, reply), -U for any user (dump)
//   dhclient/         ISC dhclient: its leases files, the running client
//                     (dhclient_running) and the arguments it was started
//                     with (dhclient_arguments)
//   networkd/         systemd-networkd: its lease and link state files,
//                     the time of a renewal its file does not tell
//                     (renewals; its bus's Link.Describe), its requests on
//                     the bus (link_requests)
//   networkmanager/   NetworkManager's objects on the system bus
//                     (device_objects), its DHCP4Config (dhcp4_options),
//                     its requests on the bus (device_requests)
//   udhcpc/           busybox udhcpc: its daemons by their pid files and
//                     command lines (udhcpc_daemons, udhcpc_arguments),
//                     its signals
//   connman/          ConnMan's services on the system bus (services),
//                     their Connect and Disconnect
//   watched_folder.*  folders whose files are looked at again only when
//                     they change, all on one inotify instance
//   system_bus.*, bus_library.*, bus_reading.h
//                     the system bus at the roots' address, and libsystemd
//                     loaded for it, and its replies read: any client on
//                     the bus shares them
//   hold_memory.*     which client held each adapter's lease before a
//                     release, kept from run to run in the user's
//                     releases file (released_file)
//   processes.*       a client's process under the roots' proc: its
//                     program, owner, command line, and whether it is in
//                     our namespaces
//
// A client keeps what it has read (folders, parsed files) as members of its
// own: the state (device/net/net_state.h) owns the clients, and a reset
// makes them anew. Everything a client reads is under the roots, every
// command goes through the context's runner, every bus call through its
// bus, every link taken up or down through its link switch: so each is
// tested without root on a temporary tree of files the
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
#include <string>
#include <string_view>
#include <utility>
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

// What asking a client came to: its kind, which the user's notice tells,
// and the client's own words (its answer, its error) for the trace.
struct RequestResult {
  enum Kind {
    kAsked,          // the client took the request
    kFailed,         // it answered with an error of its own
    kTimedOut,       // it gave no answer by the deadline
    kNotSupported,   // it has no such request, or none for this adapter
    kRefused,        // it lets only root ask (its sockets, its program, the kernel's rule)
    kNotAuthorized,  // its policy (polkit) does not let this user ask
    kStopped,        // the user stopped waiting for its command, which carries on
  };
  // Not explicit: a client returns a bare kind where it has no words.
  RequestResult(Kind kind, std::string words = {}) : kind(kind), words(std::move(words)) {}
  // The same outcome: the words are the trace's.
  bool operator==(const RequestResult& other) const { return kind == other.kind; }

  Kind kind;
  std::string words;
};

// The longest a request is waited for, whatever a client's own time-out.
inline constexpr std::chrono::seconds kLongestWait{60};

// What sends a signal to a client's daemon: kill(), or a test's stand-in.
using SignalSender = std::function<bool(pid_t pid, int signal)>;

// What takes a link up or down, as `ip link set` does (rtnetlink), or a
// test's stand-in: 0, or the kernel's errno.
using LinkSwitch = std::function<int(uint32_t index, bool up)>;

struct BusAnswer;

// What the state gives every client: where the system's files are, the one
// inotify instance its folders share, the system bus, what runs its
// commands, what signals its daemon and what takes a link up or down.
struct ClientContext {
  const SystemRoots& roots;
  Watches& watches;
  const SystemBus& bus;
  const CommandRunner& runner;
  const SignalSender& signals;
  const LinkSwitch& links;

  // The client's own program, as SystemProgram finds it.
  std::optional<std::string> Program(const char* name) const;
  // Runs the command by the deadline; how it ended goes to the trace. Its
  // words carry the system's refusal (EPERM's or EACCES's text) where it
  // could not do what it was asked for want of rights: kRefused then.
  RequestResult Run(const Command& command, Deadline deadline) const;
  // Signals the daemon its pid file names, once the file names a process
  // of the system's user that runs the program in our namespaces, as far
  // as this user may tell (IsSystemsDaemon: a pid file outlives its
  // daemon, and another's pid may have taken its number); how it ended
  // goes to the trace.
  RequestResult Signal(const std::string& pidFile, const char* program, int signal) const;
  // Takes the link up or down; the kernel lets only a user with the right
  // to change links (CAP_NET_ADMIN) do that.
  RequestResult SwitchLink(uint32_t index, bool up) const;
};

// A request on the bus as the service answered it: refused by its policy
// (polkit, or the bus's own), not answered in time, or failed.
RequestResult ResultOf(const BusAnswer& answer);

// One query's look at what a client keeps (files, sockets, bus objects):
// what all adapters share is
// read once, when the lookup is made.
class LeaseLookup {
 public:
  virtual ~LeaseLookup() = default;
  // The client's hold on the adapter: held for an address the adapter
  // has, managed without a lease, or not managed.
  virtual DhcpHold HoldOn(const Adapter& adapter) = 0;

  // Whether a release this client made (in this run or an earlier one)
  // can still be taken back on an adapter its records no longer show it
  // manages: again, what the release left (perhaps read back from the
  // releases file), is a command of its own for the adapter, checked as
  // its own commands are, and the client is still there. A client whose
  // records show the adapter managed after its release takes nothing back
  // this way.
  virtual bool TakesBack(const Adapter& adapter, const std::optional<Command>& again);
};

// For a client asked over the bus, where nothing tells of a change
// without a question: only one that could not be reached, when last asked
// and now, has not changed.
class BusReach {
 public:
  bool MayHaveChanged(bool reachableNow) { return std::exchange(reachable_, reachableNow) || reachable_; }

 private:
  bool reachable_ = true;  // when last asked; so at first, it may have changed
};

class DhcpClient {
 public:
  virtual ~DhcpClient() = default;

  // Its name as its users know it: "dhcpcd", "dhclient",
  // "systemd-networkd", "NetworkManager", "udhcpc", "ConnMan".
  virtual std::string_view Name() const = 0;

  // How long the client itself tries for a lease before it gives up (its
  // own time-out), which bounds the wait for a request's outcome; a client
  // without one of its own is waited for as long as any is.
  virtual std::chrono::milliseconds TimeLimit() const { return kLongestWait; }
  // The same for the adapter, where the client's own time is set per
  // adapter (udhcpc's, by each daemon's command line).
  virtual std::chrono::milliseconds TimeLimitOn(const Adapter&) { return TimeLimit(); }

  // Whether its hold shows a release it made: false for a client whose
  // lease is only what the kernel shows (an address an adapter may hold
  // for other reasons too). Such a client's release then stands, the
  // adapter managed without a lease, until it is asked to renew.
  virtual bool HoldShowsRelease() const { return true; }

  virtual std::unique_ptr<LeaseLookup> StartLookup() = 0;

  // Whether a lookup now could give any adapter another hold than the
  // lookups before this was last asked gave it (the adapter the same):
  // false only when every source the client reads tells that nothing has
  // changed since (its folders watched and quiet). Holds are looked up
  // again only then, so a client that cannot tell says true.
  virtual bool MayHaveChanged() { return true; }

  // Renews a held lease in place, never releasing it first; with none
  // held, gets one again (again: what this client's release left for
  // that, run only when it is a command of its own for the adapter).
  // Returns once the client has taken the request, not once it has a
  // lease: the request waits for that, and the user may stop waiting while
  // the client carries on. By the deadline at the latest; a renewal that
  // cannot reach a server leaves the lease and the address as they were.
  // Whether this user may ask is the client's to say.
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
