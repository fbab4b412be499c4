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

std::vector<uint32_t> DnsServers(const ResolverConfig& main, const std::optional<ResolverConfig>& upstream) {
  // 127.0.0.53 and 127.0.0.54 are systemd-resolved's local stub: the servers
  // behind it are the ones to show.
  const auto isStub = [](uint32_t a) {
    const auto* b = reinterpret_cast<const unsigned char*>(&a);
    return b[0] == 127 && b[1] == 0 && b[2] == 0 && (b[3] == 53 || b[3] == 54);
  };
  const bool onlyStub = !main.servers.empty() && std::all_of(main.servers.begin(), main.servers.end(), isStub);
  if (onlyStub && upstream && !upstream->servers.empty()) return upstream->servers;
  return main.servers;
}

size_t ParamsSize(size_t servers) {
  return sizeof(FIXED_INFO) + (servers > 1 ? servers - 1 : 0) * sizeof(IP_ADDR_STRING);
}

void WriteParams(const HostParams& p, FIXED_INFO* out) {
  *out = FIXED_INFO{};
  const size_t dot = p.hostName.find('.');
  CopyText(out->HostName, sizeof out->HostName, p.hostName.substr(0, dot));
  const std::string domain =
      !p.resolver.domain.empty() ? p.resolver.domain : dot == std::string::npos ? "" : p.hostName.substr(dot + 1);
  CopyText(out->DomainName, sizeof out->DomainName, domain);
  auto* spare = reinterpret_cast<IP_ADDR_STRING*>(out + 1);
  IP_ADDR_STRING* at = &out->DnsServerList;
  for (size_t i = 0; i < p.servers.size(); ++i) {
    if (i > 0) {
      *spare = IP_ADDR_STRING{};
      at->Next = spare++;
      at = at->Next;
    }
    FormatAddress(p.servers[i], at->IpAddress);
    at->Context = p.servers[i];
  }
  out->CurrentDnsServer = p.servers.empty() ? nullptr : &out->DnsServerList;
  out->NodeType = p.haveWins ? HYBRID_NODETYPE : BROADCAST_NODETYPE;
  out->EnableRouting = p.forwarding ? 1 : 0;
  out->EnableProxy = 0;
  out->EnableDns = p.servers.empty() ? 0 : 1;
}

std::optional<HostParams> CurrentHostParams() {
  HostParams p;
  const auto host = SystemHostName();
  const auto forward = ReadFile("/proc/sys/net/ipv4/ip_forward");
  if (!host || !forward || forward->data.empty()) return std::nullopt;
  p.hostName = *host;
  p.forwarding = forward->data[0] == '1';
  if (const auto f = ReadFile("/etc/resolv.conf")) p.resolver = ParseResolvConf(f->data);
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
