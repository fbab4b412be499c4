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

#include <unistd.h>

#include "device/net/adapter.h"
#include "device/net/clients/client.h"
#include "device/net/clients/networkmanager/device_objects.h"
#include "device/net/clients/system_bus.h"

namespace dev::net::networkmanager {
namespace {

// NM_DEVICE_STATE_*: from preparing to activated, a device works at its
// connection; before the IP configuration, a DHCP client may still ask.
constexpr uint32_t kPreparing = 40;
constexpr uint32_t kActivated = 100;

// nmcli waits for the activation by itself, and gives up in time.
Command Connect(const std::string& program, const std::string& interface, Deadline deadline) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Remaining(deadline)).count();
  return {program, "--wait", std::to_string(std::max<int64_t>(seconds - 1, 1)), "device", "connect", interface};
}

class NetworkManager : public DhcpClient {
 public:
  explicit NetworkManager(const ClientContext& context) : context_(context) {}

  std::string_view Name() const override { return "NetworkManager"; }
  std::unique_ptr<LeaseLookup> StartLookup() override;

  RequestResult Renew(const Adapter& adapter, const DhcpHold& hold, const std::optional<Command>&,
                      Deadline deadline) override {
    if (hold.state == LeaseState::kHeld) return RequestResult::kNotSupported;
    const auto program = context_.Program("nmcli");
    if (!program) return RequestResult::kNotSupported;
    return context_.Run(Connect(*program, adapter.link.name, deadline), deadline);
  }

  RequestResult Release(const Adapter& adapter, const DhcpHold&, std::optional<Command>&,
                        Deadline deadline) override {
    const auto program = context_.Program("nmcli");
    if (!program) return RequestResult::kNotSupported;
    return context_.Run({*program, "device", "disconnect", adapter.link.name}, deadline);
  }

 private:
  friend class Lookup;

  // NetworkManager can be reached only on a bus named for this process, or
  // on the system's bus while it has its run-time directory; elsewhere no
  // connection is tried.
  std::optional<std::map<std::string, Device>> AskDevices() const {
    if (!context_.bus.Named() && access((context_.roots.run + "/NetworkManager").c_str(), F_OK) != 0)
      return std::nullopt;
    const auto bus = context_.bus.Connect();
    if (!bus) return std::nullopt;
    return Devices(*bus);
  }

  ClientContext context_;
};

class Lookup : public LeaseLookup {
 public:
  explicit Lookup(NetworkManager& client) : client_(client) {}

  DhcpHold HoldOn(const Adapter& adapter) override {
    // A lease counts only for an address the adapter holds: without one
    // the bus is not worth a connection.
    if (!asked_ && adapter.addresses.empty()) return {};
    if (!asked_) {
      asked_ = true;
      devices_ = client_.AskDevices();
    }
    if (!devices_) return {};
    const auto d = devices_->find(adapter.link.name);
    if (d == devices_->end()) return {};
    if (d->second.dhcp4)
      if (auto lease = LeaseFromOptions(*d->second.dhcp4); lease && HoldsAddress(adapter, lease->address))
        return DhcpHold::Holding(client_, std::move(*lease));
    if (d->second.state >= kPreparing && d->second.state < kActivated) return DhcpHold::WithoutLease(client_);
    return {};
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
