// NetworkManager: its devices on the bus, and its requests. NetworkManager
// has no request to renew a lease in place, nor a release that tells the
// server. Its device's Reapply leaves an unchanged DHCP client alone, and
// one whose settings changed is started anew, which gives the address up
// once its DHCP timeout ends with no server, however long the lease had
// to run; activating the connection again gives it up at once. So a held
// lease is not renewed here. The closest nmcli offers to the rest is
// disconnecting the device, which ends the lease and the address on this
// side only, and connecting it again, which gets a lease anew: asked on
// the bus as nmcli asks (device_requests.h).
#include "device/net/clients/networkmanager/networkmanager.h"

#include <unistd.h>

#include <utility>

#include "device/net/adapter.h"
#include "device/net/clients/client.h"
#include "device/net/clients/networkmanager/device_objects.h"
#include "device/net/clients/networkmanager/device_requests.h"
#include "device/net/clients/system_bus.h"

namespace dev::net::networkmanager {
namespace {

// NM_DEVICE_STATE_*: from preparing to activated, a device works at its
// connection; before the IP configuration, a DHCP client may still ask.
constexpr uint32_t kPreparing = 40;
constexpr uint32_t kActivated = 100;

// NetworkManager's own time-out for a lease (ipv4.dhcp-timeout's default).
constexpr std::chrono::seconds kDhcpTimeout{45};

class NetworkManager : public DhcpClient {
 public:
  explicit NetworkManager(const ClientContext& context) : context_(context) {}

  std::string_view Name() const override { return "NetworkManager"; }
  std::chrono::milliseconds TimeLimit() const override { return kDhcpTimeout; }
  std::unique_ptr<LeaseLookup> StartLookup() override;
  bool MayHaveChanged() override { return reach_.MayHaveChanged(Reachable()); }

  RequestResult Renew(const Adapter& adapter, const DhcpHold& hold, const std::optional<Command>&, Deadline) override {
    if (hold.state == LeaseState::kHeld)
      return {RequestResult::kNotSupported, "NetworkManager renews no lease in place"};
    const auto bus = context_.bus.Connect();
    if (!bus) return {RequestResult::kFailed, "no system bus to reach NetworkManager on"};
    return Connect(*bus, adapter.link.name);
  }

  RequestResult Release(const Adapter& adapter, const DhcpHold&, std::optional<Command>&, Deadline) override {
    const auto bus = context_.bus.Connect();
    if (!bus) return {RequestResult::kFailed, "no system bus to reach NetworkManager on"};
    return Disconnect(*bus, adapter.link.name);
  }

 private:
  friend class Lookup;

  // NetworkManager can be reached only on a bus named for this process, or
  // on the system's bus while it has its run-time directory; elsewhere no
  // connection is tried.
  bool Reachable() const {
    return context_.bus.Named() || access((context_.roots.run + "/NetworkManager").c_str(), F_OK) == 0;
  }

  std::optional<std::map<std::string, Device>> AskDevices() const {
    if (!Reachable()) return std::nullopt;
    const auto bus = context_.bus.Connect();
    if (!bus) return std::nullopt;
    return Devices(*bus);
  }

  ClientContext context_;
  BusReach reach_;
};

class Lookup : public LeaseLookup {
 public:
  explicit Lookup(NetworkManager& client) : client_(client) {}

  DhcpHold HoldOn(const Adapter& adapter) override {
    // An adapter without an address may have a DHCP client still asking:
    // the bus is asked once for every adapter of the query.
    if (!asked_) {
      asked_ = true;
      devices_ = client_.AskDevices();
    }
    if (!devices_) return {};
    const auto d = devices_->find(adapter.link.name);
    if (d == devices_->end()) return {};
    const Device& device = d->second;
    if (device.dhcp4)
      if (auto lease = LeaseFromOptions(*device.dhcp4); lease && HoldsAddress(adapter, lease->address))
        return DhcpHold::Holding(client_, std::move(*lease));
    // A DHCP client runs for the device (its DHCP4Config: while it seeks a
    // lease, with no options or with those of a lease that ran out), or
    // may still be started while the device activates.
    if (device.dhcp4 || (device.state >= kPreparing && device.state < kActivated))
      return DhcpHold::WithoutLease(client_);
    return {};
  }

  // Its release disconnected the device, which then has no DHCP client:
  // NetworkManager takes it back while it still knows the device.
  bool TakesBack(const Adapter& adapter, const std::optional<Command>&) override {
    return devices_ && devices_->contains(adapter.link.name);
  }

 private:
  NetworkManager& client_;
  bool asked_ = false;
  std::optional<std::map<std::string, Device>> devices_;
};

std::unique_ptr<LeaseLookup> NetworkManager::StartLookup() { return std::make_unique<Lookup>(*this); }

}  // namespace

std::unique_ptr<DhcpClient> MakeClient(const ClientContext& context) {
  return std::make_unique<NetworkManager>(context);
}

}  // namespace dev::net::networkmanager
