#include "device/net/lease_finder.h"

#include <time.h>

#include <algorithm>

#include "device/net/files.h"
#include "device/net/networkmanager_bus.h"

namespace dev::net {
namespace {

constexpr uint32_t kForever = 0xFFFFFFFFu;
constexpr uint32_t kPermanent = 0x80;  // IFA_F_PERMANENT

bool HoldsAddress(const Adapter& adapter, uint32_t address) {
  return std::any_of(adapter.addresses.begin(), adapter.addresses.end(),
                     [&](const Address& a) { return a.address == address; });
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

bool StartsWith(std::string_view s, std::string_view start) {
  return s.size() >= start.size() && s.substr(0, start.size()) == start;
}

// dhclient's files: dhclient.leases, dhclient.<iface>.leases,
// dhclient-<id>-<iface>.lease and the like.
bool IsDhclientFile(std::string_view name) {
  return StartsWith(name, "dhclient") && (EndsWith(name, ".leases") || EndsWith(name, ".lease"));
}

}  // namespace

Clock Clock::Now() {
  Clock c;
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  c.now = ts.tv_sec;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  c.sinceBootCentiseconds = ts.tv_sec * 100 + ts.tv_nsec / 10000000;
  return c;
}

std::optional<Lease> LeaseFromLifetimes(const Address& a, const Clock& clock) {
  if (!a.haveLifetimes || (a.flags & kPermanent) || a.validSeconds == kForever) return std::nullopt;
  Lease lease;
  lease.source = LeaseSource::kKernel;
  lease.address = a.address;
  lease.expires = clock.now + a.validSeconds;
  // The time stamp counts hundredths of a second since boot, in 32 bits.
  const auto age = static_cast<uint32_t>(clock.sinceBootCentiseconds) - a.updatedCentiseconds;
  lease.obtained = clock.now - age / 100;
  return lease;
}

void FillTimesFromKernel(Lease& lease, const std::vector<Address>& addresses, const Clock& clock) {
  if (lease.obtained != 0 && lease.expires != 0) return;
  for (const Address& a : addresses) {
    if (a.address != lease.address) continue;
    if (const auto k = LeaseFromLifetimes(a, clock)) {
      if (lease.obtained == 0) lease.obtained = k->obtained;
      if (lease.expires == 0) lease.expires = k->expires;
    }
    return;
  }
}

LeaseFinder::LeaseFinder(Clock clock) : clock_(clock) {
  for (std::string& name : ListDirectory(kDhcpcdLeaseDirectory))
    if (EndsWith(name, ".lease")) dhcpcdFiles_.push_back(std::move(name));
  for (std::string& name : ListDirectory(kNetworkdLeaseDirectory)) networkdFiles_.insert(std::move(name));
  // Of several files that hold a lease for one interface, the one that
  // lasts longest is the one the running client wrote.
  std::vector<std::pair<std::string, Lease>> all;
  for (const char* dir : kDhclientLeaseDirectories)
    for (const std::string& name : ListDirectory(dir))
      if (IsDhclientFile(name))
        if (const auto f = ReadFile(std::string(dir) + "/" + name))
          for (auto& [iface, lease] : ParseDhclientLeases(f->data)) all.emplace_back(iface, lease);
  for (auto& found : all) {
    auto same = std::find_if(dhclientLeases_.begin(), dhclientLeases_.end(),
                             [&](const auto& kept) { return kept.first == found.first; });
    if (same == dhclientLeases_.end())
      dhclientLeases_.push_back(std::move(found));
    else if (found.second.expires > same->second.expires)
      same->second = found.second;
  }
}

LeaseFinder::~LeaseFinder() = default;

std::optional<Lease> LeaseFinder::Find(const Adapter& adapter) const {
  for (auto source : {&LeaseFinder::FromDhcpcd, &LeaseFinder::FromDhclient, &LeaseFinder::FromNetworkd,
                      &LeaseFinder::FromNetworkManager}) {
    std::optional<Lease> lease = (this->*source)(adapter);
    if (lease && HoldsAddress(adapter, lease->address)) {
      FillTimesFromKernel(*lease, adapter.addresses, clock_);
      return lease;
    }
  }
  for (const Address& a : adapter.addresses)
    if (auto lease = LeaseFromLifetimes(a, clock_)) return lease;
  return std::nullopt;
}

std::optional<Lease> LeaseFinder::FromDhcpcd(const Adapter& adapter) const {
  // <iface>.lease, or <iface>-<ssid>.lease on a wireless link.
  const std::string& name = adapter.link.name;
  for (const std::string& file : dhcpcdFiles_) {
    if (file != name + ".lease" && !StartsWith(file, name + "-")) continue;
    const auto f = ReadFile(std::string(kDhcpcdLeaseDirectory) + "/" + file);
    if (!f) continue;
    const auto* bytes = reinterpret_cast<const unsigned char*>(f->data.data());
    auto lease = ParseDhcpMessage({bytes, f->data.size()}, f->modified);
    if (lease && HoldsAddress(adapter, lease->address)) return lease;
  }
  return std::nullopt;
}

std::optional<Lease> LeaseFinder::FromDhclient(const Adapter& adapter) const {
  for (const auto& [iface, lease] : dhclientLeases_)
    if (iface == adapter.link.name) return lease;
  return std::nullopt;
}

std::optional<Lease> LeaseFinder::FromNetworkd(const Adapter& adapter) const {
  const std::string file = std::to_string(adapter.link.index);
  if (!networkdFiles_.contains(file)) return std::nullopt;
  const auto f = ReadFile(std::string(kNetworkdLeaseDirectory) + "/" + file);
  if (!f) return std::nullopt;
  return ParseNetworkdLease(f->data, f->modified);
}

std::optional<Lease> LeaseFinder::FromNetworkManager(const Adapter& adapter) const {
  // A lease counts only for an address the adapter holds: without one the
  // bus is not worth a connection.
  if (adapter.addresses.empty()) return std::nullopt;
  if (!busAsked_) {
    bus_ = NetworkManagerBus::Connect();
    busAsked_ = true;
  }
  if (!bus_) return std::nullopt;
  const auto options = bus_->Dhcp4Options(adapter.link.name);
  if (!options) return std::nullopt;
  return LeaseFromNetworkManager(*options);
}

}  // namespace dev::net
