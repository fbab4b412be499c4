// systemd-networkd: its lease and link state files, and its requests.
// networkd has no release request: the closest networkctl offers is to
// take the link down, which ends the lease and the address but tells the
// server nothing; up gets a lease again.
#include "device/net/clients/networkd/networkd.h"

#include <linux/if.h>
#include <sys/stat.h>

#include "device/net/adapter.h"
#include "device/net/clients/client.h"
#include "device/net/clients/watched_folder.h"

namespace dev::net::networkd {
namespace {

using Entries = std::unordered_map<std::string, FolderEntry>;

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

class Networkd : public DhcpClient {
 public:
  explicit Networkd(const ClientContext& context)
      : context_(context),
        leases_(context.watches, context.roots.run + "/systemd/netif/leases"),
        links_(context.watches, context.roots.run + "/systemd/netif/links") {}

  std::string_view Name() const override { return "systemd-networkd"; }
  std::unique_ptr<LeaseLookup> StartLookup() override;

  RequestResult Renew(const Adapter& adapter, const DhcpHold&, const std::optional<Command>&,
                      Deadline deadline) override {
    const auto program = context_.Program("networkctl");
    if (!program) return RequestResult::kNotSupported;
    // A link its release took down is brought up, which gets a lease.
    const char* verb = adapter.link.flags & IFF_UP ? "renew" : "up";
    return context_.Run({*program, verb, adapter.link.name}, deadline);
  }

  RequestResult Release(const Adapter& adapter, const DhcpHold&, std::optional<Command>&,
                        Deadline deadline) override {
    const auto program = context_.Program("networkctl");
    if (!program) return RequestResult::kNotSupported;
    return context_.Run({*program, "down", adapter.link.name}, deadline);
  }

 private:
  friend class Lookup;
  ClientContext context_;
  WatchedFolder leases_;
  WatchedFolder links_;
  MadeOfFiles<std::optional<Lease>> read_;
  MadeOfFiles<bool> configured_;
};

class Lookup : public LeaseLookup {
 public:
  explicit Lookup(Networkd& client)
      : client_(client), leases_(client.leases_.Entries()), links_(client.links_.Entries()) {
    client.read_.KeepOnly(client.leases_, leases_);
    client.configured_.KeepOnly(client.links_, links_);
  }

  DhcpHold HoldOn(const Adapter& adapter) override {
    if (leases_.empty() && links_.empty()) return {};
    const std::string file = std::to_string(adapter.link.index);
    if (const auto e = leases_.find(file); e != leases_.end() && e->second.type == S_IFREG) {
      const auto& lease =
          client_.read_.Get(file, e->second, [&] { return ReadLease(client_.leases_.PathOf(file)); });
      if (lease && HoldsAddress(adapter, lease->address)) return DhcpHold::Holding(client_, *lease);
    }
    const auto e = links_.find(file);
    if (e == links_.end() || e->second.type != S_IFREG) return {};
    if (!client_.configured_.Get(file, e->second, [&] { return Managed(client_.links_.PathOf(file)); })) return {};
    return DhcpHold::WithoutLease(client_);
  }

 private:
  Networkd& client_;
  const Entries& leases_;
  const Entries& links_;
};

std::unique_ptr<LeaseLookup> Networkd::StartLookup() { return std::make_unique<Lookup>(*this); }

}  // namespace

std::unique_ptr<DhcpClient> MakeClient(const ClientContext& context) { return std::make_unique<Networkd>(context); }

}  // namespace dev::net::networkd
