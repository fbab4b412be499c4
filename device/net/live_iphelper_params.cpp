// The host-wide parameters of the IP Helper: host name and domain, the DNS
// servers of resolv.conf, the NetBIOS node type, routing, proxy, scope and
// DNS use.
#include <algorithm>
#include <string>
#include <vector>

#include "device/net/current_adapters.h"
#include "device/net/files.h"
#include "device/net/host_lookup.h"
#include "device/net/lease_search.h"
#include "device/net/net_state.h"
#include "device/net/host_params.h"
#include "device/net/platform_records.h"
#include "platform/iphelper.h"

namespace dev::net {
namespace {

// Only the leases matter here: the adapter list is read in place, not
// copied with the lifetimes of the moment.
bool SomeLeaseNamesWins() {
  const auto* adapters = CurrentAdapterList();
  if (adapters == nullptr) return false;
  LeaseSearch search(Current(), Clock::Now());
  return std::any_of(adapters->begin(), adapters->end(),
                     [&search](const Adapter& a) { return !search.HoldOf(a).lease.wins.empty(); });
}

}  // namespace

std::optional<HostParams> CurrentHostParams(bool withWins) {
  const SystemRoots& roots = Current().roots;
  HostParams p;
  const auto host = SystemHostName();
  const auto forward = ReadFile(roots.proc + "/sys/net/ipv4/ip_forward");
  if (!host || !forward || forward->data.empty()) return std::nullopt;
  p.hostName = *host;
  p.forwarding = forward->data[0] == '1';
  // resolv.conf is a link by custom (to resolved's or NetworkManager's).
  if (const auto f = ReadFile(roots.resolvConf, kFileLimit, Links::kFollow)) p.resolver = ParseResolvConf(f->data);
  std::optional<ResolverConfig> upstream;
  if (const auto f = ReadFile(roots.run + "/systemd/resolve/resolv.conf")) upstream = ParseResolvConf(f->data);
  p.servers = DnsServers(p.resolver, upstream);
  if (withWins) p.haveWins = SomeLeaseNamesWins();
  return p;
}

}  // namespace dev::net

DWORD GetNetworkParams(PFIXED_INFO pFixedInfo, PULONG pOutBufLen) {
  if (pOutBufLen == nullptr) return ERROR_INVALID_PARAMETER;
  // The size depends on the name servers alone: a size query skips the
  // leases.
  const auto params = dev::net::CurrentHostParams(pFixedInfo != nullptr);
  if (!params) return ERROR_GEN_FAILURE;
  const size_t needed = dev::net::ParamsSize(params->servers.size());
  if (pFixedInfo == nullptr || *pOutBufLen < needed) {
    *pOutBufLen = static_cast<ULONG>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  dev::net::WriteParams(*params, pFixedInfo);
  return NO_ERROR;
}
