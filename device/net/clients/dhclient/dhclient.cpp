// dhclient: its leases, the running client, and its renew and release
// requests. dhclient has no request to renew a lease in place: the running
// client is stopped without a release, and one started again asks the
// server to confirm the lease it holds, the address staying all along.
#include "device/net/clients/dhclient/dhclient.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <utility>

#include "device/core/wait.h"
#include "device/net/adapter.h"
#include "device/net/clients/client.h"
#include "device/net/clients/dhclient/dhclient_running.h"
#include "device/net/clients/watched_folder.h"

namespace dev::net::dhclient {
namespace {

using Leases = std::vector<std::pair<std::string, Lease>>;

// An infinite lease outlasts every other.
bool LastsLonger(const Lease& a, const Lease& b) {
  return !NeverEnds(b) && (NeverEnds(a) || a.expires > b.expires);
}

// dhclient's own time-out for a lease (its `timeout`, 60 s by default).
constexpr std::chrono::seconds kDhclientTimeout{60};

// A client started as a daemon at once (-nw): it gets its lease while the
// request waits for it, and goes on with it when the user stops waiting.
Command AsDaemon(Command argv) {
  argv.insert(argv.begin() + 1, "-nw");
  return argv;
}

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
          (!best || LastsLonger(lease, *best)))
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
  std::chrono::milliseconds TimeLimit() const override { return kDhclientTimeout; }
  std::unique_ptr<LeaseLookup> StartLookup() override;
  // Its folders and the kernel's packet sockets tell; the processes and
  // the lease files they name do not, so a lookup that went through them
  // is taken to have changed.
  bool MayHaveChanged() override {
    bool changed = std::exchange(lookedThroughProcesses_, false);
    for (LeaseFolder& f : folders_) changed = f.folder.ChangedSinceAsked() || changed;
    std::vector<uint32_t> listening = Listening();
    changed = changed || listening != listening_;
    listening_ = std::move(listening);
    return changed;
  }

  RequestResult Renew(const Adapter& adapter, const DhcpHold&, const std::optional<Command>& again,
                      Deadline deadline) override {
    if (!AsTheSystemsUser()) return kOnlyRoot;
    if (const auto running = RunningFor(context_.roots, adapter.link.name)) {
      const auto script = context_.Program("true");
      if (!script) return RequestResult::kNotSupported;
      // Its stop is waited for to its end whatever the user types: one
      // stopped and not started again would leave the adapter unserved.
      const RequestResult stopped = [&] {
        const core::StopKeysIgnored wholeStop;
        return context_.Run(QuietStop(running->argv, *script), deadline);
      }();
      if (stopped != RequestResult::kAsked) return stopped;
      // One that gets no answer goes on with the lease it holds, as the
      // stopped one would have.
      return context_.Run(AsDaemon(RestartArguments(running->argv)), deadline);
    }
    // After a release: the client as it was started.
    if (again && IsRestart(*again, adapter.link.name)) return context_.Run(AsDaemon(*again), deadline);
    return RequestResult::kNotSupported;
  }

  RequestResult Release(const Adapter& adapter, const DhcpHold&, std::optional<Command>& again,
                        Deadline deadline) override {
    if (!AsTheSystemsUser()) return kOnlyRoot;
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

  // Whether the command is one this client's release of the interface
  // leaves: the system's dhclient, as a running one is found, started again
  // for the interface alone.
  bool IsRestart(const Command& command, const std::string& interface) const {
    const auto program = context_.Program("dhclient");
    return program && !command.empty() && command[0] == *program && IsRestartFor(command, interface);
  }

  inline static const RequestResult kOnlyRoot{RequestResult::kRefused, "dhclient runs as root only"};

  // Whether this process runs as the system's user, who alone may run
  // dhclient.
  bool AsTheSystemsUser() const { return context_.roots.user == context_.roots.systemUser; }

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

  // The links a packet socket is open on: where a dhclient may run.
  std::vector<uint32_t> Listening() const {
    const auto f = ReadFile(context_.roots.proc + "/net/packet", 1 << 20);
    return f ? PacketSocketInterfaces(f->data) : std::vector<uint32_t>{};
  }

  ClientContext context_;
  LeaseFolder folders_[2];
  std::map<std::string, std::pair<std::optional<FileIdentity>, Leases>> named_;
  std::vector<uint32_t> listening_;  // as the last lookup or question found them
  bool lookedThroughProcesses_ = false;
};

class Lookup : public LeaseLookup {
 public:
  explicit Lookup(Dhclient& client) : client_(client), listening_(client.Listening()) {
    for (LeaseFolder& f : client.folders_) folders_.Add(f);
    client.listening_ = listening_;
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
    client_.lookedThroughProcesses_ = true;
    for (const Running& r : *running_) {
      if (!r.Serves(name)) continue;
      auto lease = LeaseFor(client_.FileLeases(r.leaseFile), name);
      if (!lease || !HoldsAddress(adapter, lease->address)) return DhcpHold::WithoutLease(client_);
      return DhcpHold::Holding(client_, std::move(*lease));
    }
    return {};
  }

  // Its release ended the client: one started as it was takes it back.
  bool TakesBack(const Adapter& adapter, const std::optional<Command>& again) override {
    return again && client_.IsRestart(*again, adapter.link.name);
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
