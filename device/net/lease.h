// What a DHCP client's record says of a lease, and the hold a client has on
// an adapter, whichever client it is (device/net/clients/client.h).
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace dev::net {

class DhcpClient;

// DHCP's lease time of a lease that never ends (RFC 2131, 3.3).
inline constexpr int64_t kInfiniteLeaseTime = 0xFFFFFFFF;

// A lease as a client's record holds it. Parsers give one only for a record
// that names an address.
struct Lease {
  uint32_t address = 0;        // network order
  uint32_t server = 0;         // option 54, network order; 0: not known
  std::vector<uint32_t> wins;  // option 44, network order, in order given
  int64_t obtained = 0;        // seconds since 1970 GMT; 0: not known
  int64_t expires = 0;         // 0: not known, or never (infinite)
  // Whether the lease never ends; empty where the record tells nothing of
  // its length (udhcpc and ConnMan keep none).
  std::optional<bool> infinite = std::nullopt;
};

// Whether the record says the lease never ends.
inline bool NeverEnds(const Lease& lease) { return lease.infinite.value_or(false); }

// A lease obtained at that moment for that lease time (option 51, in
// seconds): it expires that much later, or never for the infinite time.
void SetLeaseTimes(Lease& lease, int64_t obtained, int64_t leaseTime);

// A lease that expires at that moment, obtained its lease time before
// (when the record tells it); the infinite lease time makes it one that
// never expires, obtained that long before the moment the record gives.
void SetLeaseTimesByExpiry(Lease& lease, int64_t expires, std::optional<int64_t> leaseTime);

// Whether a client manages an adapter, and whether it holds a lease there.
enum class LeaseState {
  kNotManaged,           // no DHCP client manages the adapter
  kManagedWithoutLease,  // one does, but holds no lease now (released, or still asking)
  kHeld,                 // one holds a lease for an address the adapter has
};

struct DhcpHold {
  LeaseState state = LeaseState::kNotManaged;
  // The client that manages the adapter, unless kNotManaged: the one asked
  // to renew and release.
  DhcpClient* client = nullptr;
  Lease lease;  // kHeld only; empty otherwise

  static DhcpHold WithoutLease(DhcpClient& client) { return {LeaseState::kManagedWithoutLease, &client, {}}; }
  static DhcpHold Holding(DhcpClient& client, Lease lease) { return {LeaseState::kHeld, &client, std::move(lease)}; }
};

}  // namespace dev::net
