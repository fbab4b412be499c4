// GetAdaptersInfo: the adapters as a chain of records from the buffer's
// start, their further addresses and gateways in a spare area after them.
#include <algorithm>
#include <cstring>

#include "device/sim/net/record_writer.h"
#include "device/sim/net/size_protocol.h"

namespace dev::sim {
namespace {

// Must count the same chains that WriteAdapter writes, addresses and gateways per adapter, since
// the spare area gets no other room.
ULONG BytesNeeded(const std::vector<Adapter>& adapters) {
  std::size_t spare = 0;
  for (const Adapter& a : adapters) spare += SpareFor(a.addresses.size()) + SpareFor(a.gateways.size());
  return static_cast<ULONG>(adapters.size() * sizeof(IP_ADAPTER_INFO) + spare * sizeof(IP_ADDR_STRING));
}

void WriteAdapter(IP_ADAPTER_INFO& r, const Adapter& a, SpareLinks& spare) {
  r.ComboIndex = a.index;
  CopyText(r.AdapterName, a.name);
  CopyText(r.Description, a.description);
  // Copies no more than the record's array holds; a shorter address leaves the cleared bytes after
  // it at zero.
  std::size_t bytes = std::min(a.hardwareAddress.size(), sizeof r.Address);
  std::copy_n(a.hardwareAddress.begin(), bytes, r.Address);
  // A set addressLength is reported as it stands, even where it differs from the number of bytes
  // copied.
  r.AddressLength = a.addressLength.value_or(static_cast<UINT>(bytes));
  r.Index = a.index;
  r.Type = a.type;
  r.DhcpEnabled = a.dhcpEnabled ? 1 : 0;
  spare.WriteChain(r.IpAddressList, a.addresses);
  // Points into the record itself, so the filled buffer cannot be copied elsewhere with its
  // pointers still right.
  r.CurrentIpAddress = a.addresses.empty() ? nullptr : &r.IpAddressList;
  spare.WriteChain(r.GatewayList, WithoutMasks(a.gateways));
  CopyText(r.DhcpServer.IpAddress.String, a.dhcpServer);
  r.HaveWins = !a.primaryWins.empty() || !a.secondaryWins.empty();
  CopyText(r.PrimaryWinsServer.IpAddress.String, a.primaryWins);
  CopyText(r.SecondaryWinsServer.IpAddress.String, a.secondaryWins);
  r.LeaseObtained = a.leaseObtained;
  r.LeaseExpires = a.leaseExpires;
}

}  // namespace
}  // namespace dev::sim

DWORD GetAdaptersInfo(PIP_ADAPTER_INFO pAdapterInfo, PULONG pOutBufLen) {
  using namespace dev::sim;
  Network& net = TheNetwork();
  // Runs before the adapters are measured, so a change it makes to them shows in both the size and
  // the records.
  if (net.onAdaptersInfo) net.onAdaptersInfo(net);
  const std::vector<Adapter>& adapters = net.adapters;
  ULONG needed = BytesNeeded(adapters);
  std::optional<DWORD> none = adapters.empty() ? std::optional<DWORD>(ERROR_NO_DATA) : std::nullopt;
  SizeAnswer answer = Answer(net, {"GetAdaptersInfo", needed, ERROR_BUFFER_OVERFLOW, none}, net.forcedAdaptersInfo,
                             pAdapterInfo, pOutBufLen);
  if (!answer.fill) return answer.result;

  std::memset(pAdapterInfo, 0, needed);
  // The spare area starts right behind the last record, and one SpareLinks serves all adapters, so
  // their chains share it in turn.
  SpareLinks spare(pAdapterInfo + adapters.size());
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    // The last record ends the chain with null.
    pAdapterInfo[i].Next = i + 1 < adapters.size() ? &pAdapterInfo[i + 1] : nullptr;
    WriteAdapter(pAdapterInfo[i], adapters[i], spare);
  }
  return NO_ERROR;
}
