// ConnMan: its services on the bus, and its requests. ConnMan has no
// renewal in place (Connect while connected is refused as "Already
// connected", and nothing else renews), so a held lease is not renewed
// here. Disconnect ends the lease and tells the server; Connect gets one
// again, in the background: the call returns at once and the lease
// follows (seconds later from some servers).
#include <unistd.h>

#include <algorithm>

#include "device/net/adapter.h"
#include "device/net/clients/client.h"
#include "device/net/clients/connman/connman.h"
#include "device/net/clients/system_bus.h"

namespace dev::net::connman {
namespace {

// The service that serves the adapter by DHCP: the one whose lease the
// adapter holds, else the first ConnMan would connect.
const Service* ServiceOf(const std::vector<Service>& services, const Adapter& adapter) {
  const Service* first = nullptr;
  for (const Service& s : services) {
    if (s.interface != adapter.link.name || !s.dhcp) continue;
    if (s.leased && HoldsAddress(adapter, *s.leased)) return &s;
    if (!first) first = &s;
  }
  return first;
}

class Connman : public DhcpClient {
 public:
  explicit Connman(const ClientContext& context) : context_(context) {}

  std::string_view Name() const override { return "ConnMan"; }
  std::unique_ptr<LeaseLookup> StartLookup() override;
  bool MayHaveChanged() override { return reach_.MayHaveChanged(Reachable()); }

  RequestResult Renew(const Adapter& adapter, const DhcpHold& hold, const std::optional<Command>&,
                      Deadline) override {
    if (hold.state == LeaseState::kHeld) return {RequestResult::kNotSupported, "ConnMan renews no lease in place"};
    return Ask(adapter, "Connect");
  }

  RequestResult Release(const Adapter& adapter, const DhcpHold&, std::optional<Command>&, Deadline) override {
    return Ask(adapter, "Disconnect");
  }

 private:
  friend class Lookup;

  // ConnMan can be reached only on a bus named for this process, or on
  // the system's bus where it keeps its folder; elsewhere no connection is
  // tried.
  bool Reachable() const {
    return context_.bus.Named() || access((context_.roots.varLib + "/connman").c_str(), F_OK) == 0;
  }

  std::unique_ptr<BusConnection> Connect() const { return Reachable() ? context_.bus.Connect() : nullptr; }

  // The service's method, which ConnMan's policy lets this user call or not.
  RequestResult Ask(const Adapter& adapter, const char* method) const {
    const auto bus = Connect();
    if (!bus) return {RequestResult::kFailed, "no system bus to reach ConnMan on"};
    const auto services = Services(*bus);
    const Service* service = services ? ServiceOf(*services, adapter) : nullptr;
    if (!service) return {RequestResult::kNotSupported, "no ConnMan service of DHCP serves " + adapter.link.name};
    return ResultOf(bus->Ask("net.connman", service->path.c_str(), "net.connman.Service", method, {}));
  }

  ClientContext context_;
  BusReach reach_;
};

class Lookup : public LeaseLookup {
 public:
  explicit Lookup(Connman& client) : client_(client) {}

  DhcpHold HoldOn(const Adapter& adapter) override {
    if (!asked_) {
      asked_ = true;
      if (const auto bus = client_.Connect()) services_ = Services(*bus);
    }
    const Service* service = services_ ? ServiceOf(*services_, adapter) : nullptr;
    if (!service) return {};
    if (!service->leased || !HoldsAddress(adapter, *service->leased)) return DhcpHold::WithoutLease(client_);
    Lease lease;
    lease.address = *service->leased;
    return DhcpHold::Holding(client_, std::move(lease));
  }

 private:
  Connman& client_;
  bool asked_ = false;
  std::optional<std::vector<Service>> services_;
};

std::unique_ptr<LeaseLookup> Connman::StartLookup() { return std::make_unique<Lookup>(*this); }

}  // namespace

std::unique_ptr<DhcpClient> MakeClient(const ClientContext& context) { return std::make_unique<Connman>(context); }

}  // namespace dev::net::connman
