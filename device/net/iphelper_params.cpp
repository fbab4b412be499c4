// The host-wide parameters of the IP Helper: host name and domain, the DNS
// servers of resolv.conf, the NetBIOS node type, routing, proxy, scope and
// DNS use.
#include <algorithm>
#include <string>
#include <vector>

#include "device/net/adapters.h"
#include "device/net/files.h"
#include "device/net/host_lookup.h"
#include "device/net/network_params.h"
#include "device/net/records.h"
#include "platform/iphelper.h"

namespace dev::net {

std::optional<HostParams> CurrentHostParams() {
  HostParams p;
  const auto host = SystemHostName();
  const auto forward = ReadFile("/proc/sys/net/ipv4/ip_forward");
  if (!host || !forward || forward->data.empty()) return std::nullopt;
  p.hostName = *host;
  p.forwarding = forward->data[0] == '1';
  // resolv.conf is a link by custom (to resolved's or NetworkManager's).
  if (const auto f = ReadFile("/etc/resolv.conf", kFileLimit, Links::kFollow)) p.resolver = ParseResolvConf(f->data);
  std::optional<ResolverConfig> upstream;
  if (const auto f = ReadFile("/run/systemd/resolve/resolv.conf")) upstream = ParseResolvConf(f->data);
  p.servers = DnsServers(p.resolver, upstream);
  if (const auto adapters = CurrentAdapters())
    p.haveWins = std::any_of(adapters->begin(), adapters->end(),
                             [](const Adapter& a) { return a.lease && !a.lease->wins.empty(); });
  return p;
}

}  // namespace dev::net

DWORD GetNetworkParams(PFIXED_INFO pFixedInfo, PULONG pOutBufLen) {
  if (pOutBufLen == nullptr) return ERROR_INVALID_PARAMETER;
  const auto params = dev::net::CurrentHostParams();
  if (!params) return ERROR_GEN_FAILURE;
  const size_t needed = dev::net::ParamsSize(params->servers.size());
  if (pFixedInfo == nullptr || *pOutBufLen < needed) {
    *pOutBufLen = static_cast<ULONG>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  dev::net::WriteParams(*params, pFixedInfo);
  return NO_ERROR;
}
