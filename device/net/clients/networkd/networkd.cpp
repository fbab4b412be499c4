// systemd-networkd: its lease and link state files, its account of a
// renewal on the bus (renewals.h), and its requests. networkd has no
// release request: the closest networkctl offers is to take the link
// down, which ends the lease and the address but tells the server
// nothing; up gets a lease again. networkctl (252) takes a link down and
// up itself, by rtnetlink, which the kernel lets only a user with
// CAP_NET_ADMIN do; its renew asks networkd on the bus, whose polkit
// decides. Both go the same way here. networkd has no time-out of its own:
// it asks for a lease for as long as the link is up.
#include "device/net/clients/networkd/networkd.h"

#include <linux/if.h>
#include <sys/stat.h>

#include <algorithm>

#include "device/net/adapter.h"
#include "device/net/clients/bus_library.h"
#include "device/net/clients/client.h"
#include "device/net/clients/networkd/link_requests.h"
#include "device/net/clients/networkd/renewals.h"
#include "device/net/clients/system_bus.h"
#include "device/net/clients/watched_folder.h"

namespace dev::net::networkd {
namespace {

using Entries = std::unordered_map<std::string, FolderEntry>;

std::optional<LeaseFile> ReadLease(const std::string& path) {
  const auto f = ReadFile(path);
  return f ? ParseLease(f->data) : std::nullopt;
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
  bool MayHaveChanged() override {
    const bool leases = leases_.ChangedSinceAsked();
    return links_.ChangedSinceAsked() || leases;
  }

  RequestResult Renew(const Adapter& adapter, const DhcpHold&, const std::optional<Command>&, Deadline) override {
    const auto bus = context_.bus.Connect();
    if (!bus) return {RequestResult::kFailed, "no system bus to reach networkd on"};
    if (RequestResult ours = ServesOurNamespace(*bus); ours != RequestResult::kAsked) return ours;
    // A link its release took down is brought up, which gets a lease.
    if (!(adapter.link.flags & IFF_UP)) return context_.SwitchLink(adapter.link.index, true);
    return RenewLink(*bus, adapter.link.index);
  }

  RequestResult Release(const Adapter& adapter, const DhcpHold&, std::optional<Command>&, Deadline) override {
    const auto bus = context_.bus.Connect();
    if (!bus) return {RequestResult::kFailed, "no system bus to reach networkd on"};
    if (RequestResult ours = ServesOurNamespace(*bus); ours != RequestResult::kAsked) return ours;
    return context_.SwitchLink(adapter.link.index, false);
  }

 private:
  friend class Lookup;

  // The lease with its times: obtained at the address's last setting.
  Lease Timed(const Adapter& adapter, const LeaseFile& file, const FileIdentity& written) {
    const auto address = std::find_if(adapter.addresses.begin(), adapter.addresses.end(),
                                      [&](const Address& a) { return a.address == file.lease.address; });
    if (!file.leaseTime || address == adapter.addresses.end()) return file.ObtainedAt(written.modifiedSeconds);
    const int64_t obtained = renewals_.Obtained(
        *address, written, *file.leaseTime, [&] { return ValidLifetimeEndOnBus(adapter.link.index, address->address); },
        Clock::Now());
    return file.ObtainedAt(obtained);
  }

  std::optional<int64_t> ValidLifetimeEndOnBus(uint32_t index, uint32_t address) const {
    const auto bus = context_.bus.Connect();
    if (!bus) return std::nullopt;
    const auto reply =
        bus->Call("org.freedesktop.network1", LinkPath(index).c_str(), "org.freedesktop.network1.Link", "Describe");
    const char* describe = nullptr;
    if (!reply || bus->library().message_read(reply->get(), "s", &describe) < 0 || describe == nullptr)
      return std::nullopt;
    return ValidLifetimeEnd(describe, address);
  }

  ClientContext context_;
  WatchedFolder leases_;
  WatchedFolder links_;
  MadeOfFiles<std::optional<LeaseFile>> read_;
  MadeOfFiles<bool> configured_;
  Renewals renewals_;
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
      if (lease && HoldsAddress(adapter, lease->lease.address))
        return DhcpHold::Holding(client_, client_.Timed(adapter, *lease, e->second.status.identity));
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
