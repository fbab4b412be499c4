/*
 * Picks the DNS servers to show and lays the host's parameters into a FIXED_INFO with a list of
 * variable length. The buffer must be sized by ParamsSize from the same servers that WriteParams
 * then stores.
 */
#include "device/net/host_params.h"

#include <algorithm>

#include "device/net/platform_records.h"

namespace dev::net {

std::vector<uint32_t> DnsServers(const ResolverConfig& main, const std::optional<ResolverConfig>& upstream) {
  // 127.0.0.53 and 127.0.0.54 are systemd-resolved's local stub: the servers
  // behind it are the ones to show.
  const auto isStub = [](uint32_t a) {
    // The address is in network order, so its bytes in memory run from the first octet on any
    // machine.
    const auto* b = reinterpret_cast<const unsigned char*>(&a);
    return b[0] == 127 && b[1] == 0 && b[2] == 0 && (b[3] == 53 || b[3] == 54);
  };
  // all_of is true for an empty list, hence the separate test.
  const bool onlyStub = !main.servers.empty() && std::all_of(main.servers.begin(), main.servers.end(), isStub);
  if (onlyStub && upstream && !upstream->servers.empty()) return upstream->servers;
  return main.servers;
}

// Zero or one server needs the record alone, three need two more entries; the test keeps 0 - 1
// from wrapping.
size_t ParamsSize(size_t servers) {
  return sizeof(FIXED_INFO) + (servers > 1 ? servers - 1 : 0) * sizeof(IP_ADDR_STRING);
}

void WriteParams(const HostParams& p, FIXED_INFO* out) {
  *out = FIXED_INFO{};
  // "box.example.org" gives host "box" and, unless the resolver names a domain, "example.org".
  const size_t dot = p.hostName.find('.');
  CopyText(out->HostName, sizeof out->HostName, ShowableText(p.hostName.substr(0, dot)));
  const std::string domain =
      !p.resolver.domain.empty() ? p.resolver.domain : dot == std::string::npos ? "" : p.hostName.substr(dot + 1);
  CopyText(out->DomainName, sizeof out->DomainName, ShowableText(domain));
  auto* spare = reinterpret_cast<IP_ADDR_STRING*>(out + 1);
  FillList(out->DnsServerList, p.servers, spare, [](IP_ADDR_STRING& e, uint32_t server) {
    FormatAddress(server, e.IpAddress);
    e.Context = server;
  });
  // This points into the caller's own buffer, so a bytewise copy of the record would still refer
  // to the old one.
  out->CurrentDnsServer = p.servers.empty() ? nullptr : &out->DnsServerList;
  out->NodeType = p.haveWins ? HYBRID_NODETYPE : BROADCAST_NODETYPE;
  out->EnableRouting = p.forwarding ? 1 : 0;
  out->EnableProxy = 0;
  out->EnableDns = p.servers.empty() ? 0 : 1;
}

}  // namespace dev::net
