#include "device/net/lease_search.h"

#include <algorithm>

#include "device/net/net_state.h"

namespace dev::net {

LeaseSearch::LeaseSearch(State& net, Clock clock) : net_(net), clock_(clock) {
  for (const auto& client : net.clients) clients_.push_back(client.get());
  lookups_.resize(clients_.size());
  net.releases.TakeInTheFile();
  // Interface indexes are not given again: a release of an interface gone
  // is never taken back. Only a list of every link tells one gone.
  if (net.adapters.generation && net.mirror.SeesEveryLink()) {
    const std::vector<Adapter>& adapters = net.adapters.adapters;
    net.releases.DropGone([&](uint32_t index, const std::string& name) {
      return std::any_of(adapters.begin(), adapters.end(),
                         [&](const Adapter& a) { return a.link.index == index && a.link.name == name; });
    });
  }
}

LeaseSearch::LeaseSearch(State& net, DhcpClient& only, Clock clock)
    : net_(net), clock_(clock), clients_{&only}, lookups_(1) {
  net.releases.TakeInTheFile();
}

LeaseSearch::~LeaseSearch() = default;

DhcpHold LeaseSearch::HoldOf(const Adapter& adapter) {
  DhcpHold managed;
  const auto released = net_.releases.RememberedAsTakenIn(adapter.link.index, adapter.link.name);
  for (size_t i = 0; i < clients_.size(); ++i) {
    if (!lookups_[i]) lookups_[i] = clients_[i]->StartLookup();
    DhcpHold hold = lookups_[i]->HoldOn(adapter);
    if (hold.state == LeaseState::kHeld && released && released->client == clients_[i]->Name() &&
        !clients_[i]->HoldShowsRelease())
      hold = DhcpHold::WithoutLease(*clients_[i]);
    if (hold.state == LeaseState::kHeld) {
      FillTimesFromKernel(hold.lease, adapter.addresses, clock_, net_.leaseTimes);
      // Got again by other means than a renewal asked here (the client
      // started by hand): nothing of the release is left to take back.
      if (released && net_.releases.ReleasedBefore(hold.lease.obtained))
        net_.releases.Forget(adapter.link.index, adapter.link.name);
      return hold;
    }
    if (managed.state == LeaseState::kNotManaged && hold.state != LeaseState::kNotManaged) managed = std::move(hold);
  }
  if (managed.state != LeaseState::kNotManaged || !released) return managed;
  for (size_t i = 0; i < clients_.size(); ++i)
    if (clients_[i]->Name() == released->client && lookups_[i]->TakesBack(adapter, released->again))
      return DhcpHold::WithoutLease(*clients_[i]);
  return managed;
}

bool HoldsMayHaveChanged(State& net) {
  // Another run's release (or renewal) changes the releases file.
  bool changed = net.releases.TakeInTheFile();
  for (const auto& client : net.clients) changed = client->MayHaveChanged() || changed;
  return changed;
}

}  // namespace dev::net
