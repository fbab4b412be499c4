// dhclient: its leases, the running client, and its renew and release
// requests. dhclient has no request to renew a lease in place: the running
// client is stopped without a release, and one started again asks the
// server to confirm the lease it holds, the address staying all along.
#include "device/net/clients/dhclient/dhclient.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "device/net/adapter.h"
#include "device/net/clients/client.h"
#include "device/net/clients/dhclient/running.h"
#include "device/net/clients/watched_folder.h"

namespace dev::net::dhclient {
namespace {

using Leases = std::vector<std::pair<std::string, Lease>>;

// dhclient.leases, dhclient.IF.leases, dhclient-ID-IF.lease and the like.
bool IsLeaseFile(std::string_view name) {
  return name.starts_with("dhclient") && (name.ends_with(".leases") || name.ends_with(".lease"));
}

Leases LeasesIn(const std::string& path) {
  const auto f = ReadFile(path);
  return f ? ParseLeases(f->data) : Leases{};
}

std::optional<Lease> LeaseFor(const Leases& leases, const std::string& interface) {
  for (const auto& [name, lease] : leases)
    if (name == interface) return lease;
  return std::nullopt;
}

// A system folder of lease files, and what was read of each.
struct LeaseFolder {
  WatchedFolder folder;
  MadeOfFiles<Leases> read;
};

// Lease files left in the system's folders, for a lease whose client no
// longer runs (or that runs where we may not look).
class FolderLeases {
 public:
  void Add(LeaseFolder& f) {
    const auto& entries = f.folder.Entries();
    f.read.KeepOnly(f.folder, entries);
    for (const auto& [name, entry] : entries) {
      if (entry.type != S_IFREG || !IsLeaseFile(name)) continue;
      const std::string path = f.folder.PathOf(name);
      for (const auto& [interface, lease] : f.read.Get(name, entry, [&] { return LeasesIn(path); }))
        all_.emplace_back(interface, lease);
    }
  }
  // Of several files that hold a lease for the interface, the one that
  // lasts longest is the one the last client wrote.
  std::optional<Lease> For(const Adapter& adapter) const {
    std::optional<Lease> best;
    for (const auto& [interface, lease] : all_)
      if (interface == adapter.link.name && HoldsAddress(adapter, lease.address) &&
          (!best || lease.expires > best->expires))
        best = lease;
    return best;
  }

 private:
  Leases all_;
};

class Dhclient : public DhcpClient {
 public:
  explicit Dhclient(const ClientContext& context)
      : context_(context),
        folders_{LeaseFolder{WatchedFolder(context.watches, context.roots.varLib + "/dhcp"), {}},
                 LeaseFolder{WatchedFolder(context.watches, context.roots.varLib + "/dhclient"), {}}} {}

  std::string_view Name() const override { return "dhclient"; }
  std::unique_ptr<LeaseLookup> StartLookup() override;

  RequestResult Renew(const Adapter& adapter, const DhcpHold&, const std::optional<Command>& again,
                      Deadline deadline) override {
    if (const auto running = RunningFor(context_.roots, adapter.link.name)) {
      const auto script = context_.Program("true");
      if (!script) return RequestResult::kNotSupported;
      const RequestResult stopped = context_.Run(QuietStop(running->argv, *script), deadline);
      if (stopped != RequestResult::kAsked) return stopped;
      // As a daemon at once: one that gets no answer goes on with the lease
      // it holds, as the stopped one would have.
      Command restart = RestartArguments(running->argv);
      restart.insert(restart.begin() + 1, "-nw");
      return context_.Run(restart, deadline);
    }
    // After a release: the client as it was started. It stays in the
    // foreground until it has a lease, so one that gets none by the
    // deadline is ended with its process group.
    if (again) return context_.Run(*again, deadline);
    return RequestResult::kNotSupported;
  }

  RequestResult Release(const Adapter& adapter, const DhcpHold&, std::optional<Command>& again,
                        Deadline deadline) override {
    const auto running = RunningFor(context_.roots, adapter.link.name);
    // A release goes to the whole process: one that serves other
    // interfaces too would release them all.
    if (!running || running->interfaces != std::vector<std::string>{adapter.link.name})
      return RequestResult::kNotSupported;
    again = RestartArguments(running->argv);
    Command release = *again;
    release.insert(release.begin() + 1, "-r");
    return context_.Run(release, deadline);
  }

 private:
  friend class Lookup;

  // The files a running client names, wherever they are: read again when
  // their status changes.
  const Leases& FileLeases(const std::string& path) {
    const auto status = StatRegularFile(path);
    if (!status) {
      named_.erase(path);
      static const Leases none;
      return none;
    }
    auto& kept = named_[path];
    if (kept.first != status->identity) kept = {status->identity, LeasesIn(path)};
    return kept.second;
  }

  ClientContext context_;
  LeaseFolder folders_[2];
  std::map<std::string, std::pair<std::optional<FileIdentity>, Leases>> named_;
};

class Lookup : public LeaseLookup {
 public:
  explicit Lookup(Dhclient& client) : client_(client) {
    for (LeaseFolder& f : client.folders_) folders_.Add(f);
    if (const auto f = ReadFile(client.context_.roots.proc + "/net/packet", 1 << 20))
      listening_ = PacketSocketInterfaces(f->data);
  }

  DhcpHold HoldOn(const Adapter& adapter) override {
    const std::string& name = adapter.link.name;
    // A lease in the system's folders for an address the adapter holds is
    // the one its client keeps there.
    if (auto lease = folders_.For(adapter)) return DhcpHold::Holding(client_, std::move(*lease));
    // Else the running client, with its lease file wherever it is: the
    // processes are looked through once, and only when a packet socket on
    // the adapter says a dhclient may serve it.
    if (std::find(listening_.begin(), listening_.end(), adapter.link.index) == listening_.end()) return {};
    if (!running_) running_ = RunningClients(client_.context_.roots);
    for (const Running& r : *running_) {
      if (!r.Serves(name)) continue;
      auto lease = LeaseFor(client_.FileLeases(r.leaseFile), name);
      if (!lease || !HoldsAddress(adapter, lease->address)) return DhcpHold::WithoutLease(client_);
      return DhcpHold::Holding(client_, std::move(*lease));
    }
    return {};
  }

 private:
  Dhclient& client_;
  std::vector<uint32_t> listening_;
  std::optional<std::vector<Running>> running_;
  FolderLeases folders_;
};

std::unique_ptr<LeaseLookup> Dhclient::StartLookup() { return std::make_unique<Lookup>(*this); }

}  // namespace

std::unique_ptr<DhcpClient> MakeClient(const ClientContext& context) { return std::make_unique<Dhclient>(context); }

}  // namespace dev::net::dhclient
