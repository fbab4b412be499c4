// GetNetworkParams: one FIXED_INFO at the buffer's start, the DNS servers
// after the first in a spare area behind it.
#include <cstring>

#include "device/sim/net/records.h"
#include "device/sim/net/size_protocol.h"

DWORD GetNetworkParams(PFIXED_INFO pFixedInfo, PULONG pOutBufLen) {
  using namespace dev::sim;
  Network& net = TheNetwork();
  const HostParameters& p = net.networkParams;
  // The first server lives inside FIXED_INFO, so three servers need two spare records, while none
  // or one needs just the FIXED_INFO.
  ULONG needed = static_cast<ULONG>(sizeof(FIXED_INFO) + SpareFor(p.dnsServers.size()) * sizeof(IP_ADDR_STRING));
  SizeAnswer answer = Answer(net, {"GetNetworkParams", needed, ERROR_BUFFER_OVERFLOW, std::nullopt},
                             net.forcedNetworkParams, pFixedInfo, pOutBufLen);
  if (!answer.fill) return answer.result;

  // WriteChain never writes a null Next, so the chain's end, and the blank record when there are
  // no servers, come from this zeroing.
  std::memset(pFixedInfo, 0, needed);
  CopyText(pFixedInfo->HostName, p.hostName);
  CopyText(pFixedInfo->DomainName, p.domainName);
  SpareLinks spare(pFixedInfo + 1);
  spare.WriteChain(pFixedInfo->DnsServerList, WithoutMasks(p.dnsServers));
  // Points into the caller's own buffer, so it goes stale if the buffer is moved or copied.
  pFixedInfo->CurrentDnsServer = p.dnsServers.empty() ? nullptr : &pFixedInfo->DnsServerList;
  pFixedInfo->NodeType = p.nodeType;
  CopyText(pFixedInfo->ScopeId, p.scopeId);
  pFixedInfo->EnableRouting = p.enableRouting;
  pFixedInfo->EnableProxy = p.enableProxy;
  pFixedInfo->EnableDns = p.enableDns;
  return NO_ERROR;
}
