// The adapters of the moment, assembled from the mirror of the kernel's
// links, addresses and routes, with a description and the DHCP hold of
// each.
//
// MAP of device/net: the platform's IP Helper and sockets on live Linux.
// Everything meets at the adapter list of this header.
//   net_state        all that device/net reads from and remembers, in one
//                    State a test replaces whole: where the system is
//                    (system_roots), what runs the clients' commands and
//                    takes links up or down (link_switch), the clients'
//                    one inotify instance, the system bus, the
//                    kernel mirror, the adapter list, the lease-time memo,
//                    the releases remembered, and the clients themselves
//   live_iphelper_adapters, _leases, _params, _statistics; live_sockets
//                    the platform's calls (device/sim/net answers the same
//                    ones in tests), each from a fresh look, laid into the
//                    caller's buffer by platform_records (adapters, copied
//                    from a records_image laid once per change) and
//                    host_params (host parameters); look_rate, how often
//                    a look is fresh
//   kernel_mirror    the kernel's links, addresses and routes (IPv4, and
//                    IPv6 addresses and default routes): dumped
//                    once, kept by notifications (kernel_tables); every dump
//                    through one strict loop (netlink_dump, netlink_walk),
//                    every message read by rtnl_messages
//   adapter          one adapter; current_adapters, the list made from the
//                    mirror; description names each
//   lease_search     an adapter's hold from the DHCP clients of clients/
//                    (their map: clients/client.h), the kernel's lifetimes
//                    where a client keeps no times (lease_times); lease,
//                    the lease and the hold's three states
//   lease_requests   Renew and Release of one adapter, by its client, for
//                    every user; lease_notice, what the user is told of
//                    what did not happen
//   client_command   a client's own program run, as the state's runner does
//   files            every outside file, read as a regular file only, never
//                    blocking, capped; text_tables parses /proc, resolv.conf
//   statistics       the counters of /proc/net/snmp by column
//   host_lookup      the C library's host name and resolver
//   time_sum         sums of a time and a span that stop at the bound
//                    instead of overflowing
// IPv4 addresses as text both ways, and prefixes as masks, are
// device/core's dotted_quad, which the simulated device shares.
// Why a field is empty or a request failed goes to the diagnostic trace
// (device/core/trace.h); the screen tells the user in the device's notice
// (device/core/notice.h). Start reading at CurrentAdapters() in
// current_adapters.cpp, then kernel_mirror.cpp; for Renew and Release,
// lease_requests.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "device/net/adapter.h"
#include "device/net/kernel_tables.h"
#include "device/net/records_image.h"
#include "device/net/system_roots.h"

namespace dev::net {

// Whether the IP Helper lists a link: every one but loopback.
bool IsListed(const Link& link);

// Every link but loopback with its addresses and default gateways of both
// families, type and description; holds are not looked up. The adapter of
// the default route the kernel takes comes first, the others follow in
// index order.
std::vector<Adapter> AssembleAdapters(const KernelTables& tables, const SystemRoots& roots);

// The list assembled last, kept until the kernel's tables change.
struct AdapterListCache {
  std::optional<uint64_t> generation;
  std::vector<Adapter> adapters;
};

// The adapters of the moment without their holds; assembled again only
// when the kernel's tables have changed since the last call. Null when the
// kernel cannot be read; valid until the next call.
const std::vector<Adapter>* CurrentAdapterList();

// The same, with the address lifetimes of this moment and, when asked for,
// the holds.
std::optional<std::vector<Adapter>> CurrentAdapters(bool withHolds = true);

// The records laid last, kept until the kernel's tables or a hold change.
struct RecordsCache {
  std::optional<uint64_t> generation;
  std::optional<RecordsImage> image;
  // For a state that looks once: the adapters the image was laid from,
  // and the records of the one adapter they answer for alone, if any.
  std::vector<Adapter> laid;
  std::unordered_map<std::string, size_t> laidByName;  // where in laid
  std::string answersFor;
  std::optional<RecordsImage> answer;
  // After a lease request: what the run remembers of a release is no file
  // that could tell.
  void Forget() {
    image.reset();
    answer.reset();
  }
};

// The platform's records of the adapters of the moment, holds included;
// laid again only when the kernel's tables have changed or a client cannot
// tell that its holds have not (for a state that looks once: laid once).
// Null when the kernel cannot be read; valid until the next call.
RecordsImage* CurrentRecords();

// The bytes those records take: they follow from the kernel's tables
// alone, so no hold is looked up for them.
std::optional<size_t> CurrentRecordsSize();

// For a state that looks once, whose reader shows one adapter at a time:
// from now on the records hold the adapter of that name alone, from the
// same look, as long as it is one of them (empty: every adapter again).
// Each query then copies one record, not every adapter's.
void AnswerRecordsFor(std::string_view adapter);

// One adapter of the moment by its index, with the address lifetimes of
// this moment and without its hold; nothing when there is none.
std::optional<Adapter> CurrentAdapter(uint32_t index);

// The listed links of the moment.
std::optional<std::vector<Link>> CurrentLinks();

// The platform's adapter type for a link type (ARPHRD_*).
unsigned AdapterType(uint16_t linkType, bool wireless);

// The valid lifetime that a dump would give now for an address read
// earlier (both on the kernel's address time-stamp clock).
uint32_t ValidSecondsAt(const Address& address, uint32_t nowCentiseconds);

}  // namespace dev::net
