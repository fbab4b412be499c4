#include "device/net/lease_search.h"

#include "device/net/net_state.h"

namespace dev::net {

LeaseSearch::LeaseSearch(State& net, Clock clock) : net_(net), clock_(clock) {
  for (const auto& client : net.clients) clients_.push_back(client.get());
  lookups_.resize(clients_.size());
  net.releases.TakeInTheFile();
}

LeaseSearch::LeaseSearch(State& net, DhcpClient& only, Clock clock)
    : net_(net), clock_(clock), clients_{&only}, lookups_(1) {
  net.releases.TakeInTheFile();
}

LeaseSearch::~LeaseSearch() = default;

DhcpHold LeaseSearch::HoldOf(const Adapter& adapter) {
  DhcpHold managed;
  for (size_t i = 0; i < clients_.size(); ++i) {
    if (!lookups_[i]) lookups_[i] = clients_[i]->StartLookup();
    DhcpHold hold = lookups_[i]->HoldOn(adapter);
    if (hold.state == LeaseState::kHeld) {
      FillTimesFromKernel(hold.lease, adapter.addresses, clock_, net_.leaseTimes);
      return hold;
    }
    if (managed.state == LeaseState::kNotManaged && hold.state != LeaseState::kNotManaged) managed = std::move(hold);
  }
  if (managed.state != LeaseState::kNotManaged) return managed;
  const auto released = net_.releases.RememberedAsTakenIn(adapter.link.index, adapter.link.name);
  if (!released) return managed;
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
