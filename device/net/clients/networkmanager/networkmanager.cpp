// NetworkManager: its devices on the bus, and its requests. NetworkManager
// has no request to renew a lease in place, nor a release that tells the
// server. Its device's Reapply leaves an unchanged DHCP client alone, and
// one whose settings changed is started anew, which gives the address up
// once its DHCP timeout ends with no server, however long the lease had
// to run; activating the connection again gives it up at once. So a held
// lease is not renewed here. The closest nmcli offers to the rest is
// disconnecting the device, which ends the lease and the address on this
// side only, and connecting it again, which gets a lease anew.
#include "device/net/clients/networkmanager/networkmanager.h"

#include "device/net/adapters.h"
#include "device/net/clients/client.h"
#include "device/net/clients/networkmanager/bus.h"

namespace dev::net::networkmanager {
namespace {

// NM_DEVICE_STATE_*: from preparing to activated, a device works at its
// connection; before the IP configuration, a DHCP client may still ask.
constexpr uint32_t kPreparing = 40;
constexpr uint32_t kActivated = 100;

class Lookup : public LeaseLookup {
 public:
  std::optional<Lease> Find(const Adapter& adapter) override {
    // A lease counts only for an address the adapter holds: without one
    // the bus is not worth a connection.
    if (!asked_ && adapter.addresses.empty()) return std::nullopt;
    if (!asked_) {
      asked_ = true;
      if (const auto bus = NetworkManagerBus::Connect()) devices_ = bus->Devices();
    }
    if (!devices_) return std::nullopt;
    const auto d = devices_->find(adapter.link.name);
    if (d == devices_->end()) return std::nullopt;
    if (d->second.dhcp4)
      if (auto lease = LeaseFromOptions(*d->second.dhcp4); lease && HoldsAddress(adapter, lease->address)) {
        lease->client = &Client();
        return lease;
      }
    if (d->second.state >= kPreparing && d->second.state < kActivated) return WithoutLease(Client());
    return std::nullopt;
  }

 private:
  bool asked_ = false;
  std::optional<std::map<std::string, Device>> devices_;
};

// nmcli waits for the activation by itself, and gives up in time.
Command Connect(const std::string& program, const std::string& interface, Deadline deadline) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Remaining(deadline)).count();
  return {program, "--wait", std::to_string(std::max<int64_t>(seconds - 1, 1)), "device", "connect", interface};
}

class NetworkManager : public DhcpClient {
 public:
  std::string_view Name() const override { return "NetworkManager"; }

  std::unique_ptr<LeaseLookup> Look() const override { return std::make_unique<Lookup>(); }

  RequestResult Renew(const Adapter& adapter, const Lease& hold, const std::optional<Command>&,
                      Deadline deadline) const override {
    if (hold.Held()) return RequestResult::kNotSupported;
    const auto program = SystemProgram("nmcli");
    if (!program) return RequestResult::kNotSupported;
    return FromRun(Run(Connect(*program, adapter.link.name, deadline), Remaining(deadline)));
  }

  RequestResult Release(const Adapter& adapter, const Lease&, std::optional<Command>&,
                        Deadline deadline) const override {
    const auto program = SystemProgram("nmcli");
    if (!program) return RequestResult::kNotSupported;
    return FromRun(Run({*program, "device", "disconnect", adapter.link.name}, Remaining(deadline)));
  }
};

}  // namespace

const DhcpClient& Client() {
  static const NetworkManager client;
  return client;
}

}  // namespace dev::net::networkmanager
