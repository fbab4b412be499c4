// The DHCP clients that can hold an adapter's lease, each behind one seam.
//
//   client.h          this seam: what every client provides
//   table.cpp         the clients, in the order an adapter's lease is
//                     looked for: a new client is a folder here and one
//                     line there
//   dhcpcd/           dhcpcd, a manager or one daemon per interface: its
//                     lease files, its control sockets, -U for any user
//   dhclient/         ISC dhclient: its leases files, the running client
//                     and the arguments it was started with
//   networkd/         systemd-networkd: its lease and link state files,
//                     networkctl
//   networkmanager/   NetworkManager on the system bus, nmcli
//   watched_folder.*  a folder whose files are looked at again only when
//                     they change
//   hold_memory.*     which client held each adapter's lease, for the run
//   processes.*       whether a client's process is in our namespaces, so
//                     ours to ask
//
// Start reading at device/net/lease_finder.cpp, which walks the table for
// each adapter, and at device/net/iphelper_leases.cpp, which asks the
// client that holds an adapter's lease to renew or release it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "device/net/client_command.h"
#include "device/net/lease.h"

namespace dev::net {

struct Adapter;

// One query's look at one client's records: what all adapters share is
// read once, when the lookup is made.
class LeaseLookup {
 public:
  virtual ~LeaseLookup() = default;
  // The client's hold on the adapter: its lease for an address the adapter
  // holds; a Lease without an address when it manages the adapter but
  // holds no lease; nothing when it does not manage the adapter.
  virtual std::optional<Lease> Find(const Adapter& adapter) = 0;
};

using Deadline = std::chrono::steady_clock::time_point;

// How long a command may take so that it ends by the deadline.
std::chrono::milliseconds Remaining(Deadline deadline);

enum class RequestResult { kAsked, kFailed, kTimedOut, kNotSupported };

RequestResult FromRun(RunResult r);

class DhcpClient {
 public:
  virtual ~DhcpClient() = default;

  // Its name as its users know it: "dhcpcd", "dhclient",
  // "systemd-networkd", "NetworkManager".
  virtual std::string_view Name() const = 0;

  virtual std::unique_ptr<LeaseLookup> Look() const = 0;

  // Renews a held lease in place, never releasing it first; with none
  // held, gets one again (again: what this client's release left for
  // that). Returns once the client has been asked, by the deadline at the
  // latest; a renewal that cannot reach a server leaves the lease and the
  // address as they were.
  virtual RequestResult Renew(const Adapter& adapter, const Lease& hold, const std::optional<Command>& again,
                              Deadline deadline) const = 0;

  // Ends the lease and tells the server; again is set to what gets a
  // lease again from this client.
  virtual RequestResult Release(const Adapter& adapter, const Lease& hold, std::optional<Command>& again,
                                Deadline deadline) const = 0;
};

// The hold of a client that manages an adapter but holds no lease.
Lease WithoutLease(const DhcpClient& client);

// Every client, in the order an adapter's lease is looked for.
std::span<const DhcpClient* const> Clients();

// Whether the adapter holds the address (a client's record of an address
// the adapter no longer has is one left behind).
bool HoldsAddress(const Adapter& adapter, uint32_t address);

}  // namespace dev::net
