// systemd-networkd: its lease and link state files, and its requests.
// networkd has no release request: the closest networkctl offers is to
// take the link down, which ends the lease and the address but tells the
// server nothing; up gets a lease again.
#include "device/net/clients/networkd/networkd.h"

#include <linux/if.h>
#include <sys/stat.h>

#include "device/net/adapters.h"
#include "device/net/clients/client.h"
#include "device/net/clients/watched_folder.h"

namespace dev::net::networkd {
namespace {

WatchedFolder& Leases() {
  static WatchedFolder folder("/run/systemd/netif/leases");
  return folder;
}

WatchedFolder& Links() {
  static WatchedFolder folder("/run/systemd/netif/links");
  return folder;
}

std::optional<Lease> ReadLease(const std::string& path) {
  const auto f = ReadFile(path);
  return f ? ParseLease(f->data, f->modified) : std::nullopt;
}

// Whether networkd runs DHCPv4 on the link: what its .network files ask.
bool Managed(const std::string& linkStatePath) {
  const auto state = ReadFile(linkStatePath);
  if (!state) return false;
  bool asks = false;
  for (const std::string& path : NetworkFiles(state->data))
    if (const auto f = ReadFile(path)) asks = AsksForDhcp4(f->data, asks);
  return asks;
}

class Lookup : public LeaseLookup {
 public:
  Lookup() : leases_(Leases().Entries()), links_(Links().Entries()) {
    Read().KeepOnly(Leases(), leases_);
    Configured().KeepOnly(Links(), links_);
  }

  std::optional<Lease> Find(const Adapter& adapter) override {
    const std::string file = std::to_string(adapter.link.index);
    if (const auto e = leases_.find(file); e != leases_.end() && e->second.type == S_IFREG) {
      const auto& lease = Read().Get(file, e->second, [&] { return ReadLease(Leases().PathOf(file)); });
      if (lease && HoldsAddress(adapter, lease->address)) {
        Lease held = *lease;
        held.client = &Client();
        return held;
      }
    }
    const auto e = links_.find(file);
    if (e == links_.end() || e->second.type != S_IFREG) return std::nullopt;
    if (!Configured().Get(file, e->second, [&] { return Managed(Links().PathOf(file)); })) return std::nullopt;
    return WithoutLease(Client());
  }

 private:
  static MadeOfFiles<std::optional<Lease>>& Read() {
    static MadeOfFiles<std::optional<Lease>> read;
    return read;
  }
  static MadeOfFiles<bool>& Configured() {
    static MadeOfFiles<bool> configured;
    return configured;
  }

  const std::unordered_map<std::string, FolderEntry>& leases_;
  const std::unordered_map<std::string, FolderEntry>& links_;
};

class Networkd : public DhcpClient {
 public:
  std::string_view Name() const override { return "systemd-networkd"; }

  std::unique_ptr<LeaseLookup> Look() const override { return std::make_unique<Lookup>(); }

  RequestResult Renew(const Adapter& adapter, const Lease&, const std::optional<Command>&,
                      Deadline deadline) const override {
    const auto program = SystemProgram("networkctl");
    if (!program) return RequestResult::kNotSupported;
    // A link its release took down is brought up, which gets a lease.
    const char* verb = adapter.link.flags & IFF_UP ? "renew" : "up";
    return FromRun(Run({*program, verb, adapter.link.name}, Remaining(deadline)));
  }

  RequestResult Release(const Adapter& adapter, const Lease&, std::optional<Command>&,
                        Deadline deadline) const override {
    const auto program = SystemProgram("networkctl");
    if (!program) return RequestResult::kNotSupported;
    return FromRun(Run({*program, "down", adapter.link.name}, Remaining(deadline)));
  }
};

}  // namespace

const DhcpClient& Client() {
  static const Networkd client;
  return client;
}

}  // namespace dev::net::networkd
