// dhclient: its leases, the running client, and its renew and release
// requests. dhclient has no request to renew a lease in place: the running
// client is stopped without a release, and one started again asks the
// server to confirm the lease it holds, the address staying all along.
#include "device/net/clients/dhclient/dhclient.h"

#include <sys/stat.h>

#include <algorithm>

#include "device/net/adapters.h"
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

// The files a running client names, wherever they are: read again when
// their status changes.
const Leases& FileLeases(const std::string& path) {
  static std::map<std::string, std::pair<std::optional<FileIdentity>, Leases>> read;
  const auto status = StatRegularFile(path);
  if (!status) {
    read.erase(path);
    static const Leases none;
    return none;
  }
  auto& kept = read[path];
  if (kept.first != status->identity) kept = {status->identity, LeasesIn(path)};
  return kept.second;
}

// Lease files left in the system's folders, for a lease whose client no
// longer runs (or that runs where we may not look).
class FolderLeases {
 public:
  void Add(WatchedFolder& folder, MadeOfFiles<Leases>& read) {
    const auto& entries = folder.Entries();
    read.KeepOnly(folder, entries);
    for (const auto& [name, entry] : entries) {
      if (entry.type != S_IFREG || !IsLeaseFile(name)) continue;
      const std::string path = folder.PathOf(name);
      for (const auto& [interface, lease] : read.Get(name, entry, [&] { return LeasesIn(path); }))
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

class Lookup : public LeaseLookup {
 public:
  Lookup() {
    static WatchedFolder folders[] = {WatchedFolder("/var/lib/dhcp"), WatchedFolder("/var/lib/dhclient")};
    static MadeOfFiles<Leases> read[2];
    for (size_t i = 0; i < 2; ++i) folders_.Add(folders[i], read[i]);
    if (const auto f = ReadFile("/proc/net/packet", 1 << 20)) listening_ = PacketSocketInterfaces(f->data);
  }

  std::optional<Lease> Find(const Adapter& adapter) override {
    const std::string& name = adapter.link.name;
    // A lease in the system's folders for an address the adapter holds is
    // the one its client keeps there.
    if (auto lease = folders_.For(adapter)) {
      lease->client = &Client();
      return lease;
    }
    // Else the running client, with its lease file wherever it is: the
    // processes are looked through once, and only when a packet socket on
    // the adapter says a dhclient may serve it.
    if (std::find(listening_.begin(), listening_.end(), adapter.link.index) == listening_.end()) return std::nullopt;
    if (!running_) running_ = RunningClients();
    for (const Running& r : *running_) {
      if (!r.Serves(name)) continue;
      auto lease = LeaseFor(FileLeases(r.leaseFile), name);
      if (!lease || !HoldsAddress(adapter, lease->address)) return WithoutLease(Client());
      lease->client = &Client();
      return lease;
    }
    return std::nullopt;
  }

 private:
  std::vector<uint32_t> listening_;
  std::optional<std::vector<Running>> running_;
  FolderLeases folders_;
};

class Dhclient : public DhcpClient {
 public:
  std::string_view Name() const override { return "dhclient"; }

  std::unique_ptr<LeaseLookup> Look() const override { return std::make_unique<Lookup>(); }

  RequestResult Renew(const Adapter& adapter, const Lease&, const std::optional<Command>& again,
                      Deadline deadline) const override {
    if (const auto running = RunningFor(adapter.link.name)) {
      const auto script = SystemProgram("true");
      if (!script) return RequestResult::kNotSupported;
      const RunResult stopped = Run(QuietStop(running->argv, *script), Remaining(deadline));
      if (stopped != RunResult::kOk) return FromRun(stopped);
      // As a daemon at once: one that gets no answer goes on with the lease
      // it holds, as the stopped one would have.
      Command restart = RestartArguments(running->argv);
      restart.insert(restart.begin() + 1, "-nw");
      return FromRun(Run(restart, Remaining(deadline)));
    }
    // After a release: the client as it was started. It stays in the
    // foreground until it has a lease, so one that gets none by the
    // deadline is ended with its process group.
    if (again) return FromRun(Run(*again, Remaining(deadline)));
    return RequestResult::kNotSupported;
  }

  RequestResult Release(const Adapter& adapter, const Lease&, std::optional<Command>& again,
                        Deadline deadline) const override {
    const auto running = RunningFor(adapter.link.name);
    // A release goes to the whole process: one that serves other
    // interfaces too would release them all.
    if (!running || running->interfaces != std::vector<std::string>{adapter.link.name})
      return RequestResult::kNotSupported;
    again = RestartArguments(running->argv);
    Command release = *again;
    release.insert(release.begin() + 1, "-r");
    return FromRun(Run(release, Remaining(deadline)));
  }
};

}  // namespace

const DhcpClient& Client() {
  static const Dhclient client;
  return client;
}

}  // namespace dev::net::dhclient
