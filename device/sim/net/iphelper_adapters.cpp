// The adapter operations of the simulated IP Helper: GetAdaptersInfo as a
// chain of records from the buffer's start, their further addresses and
// gateways in a spare area after them; the interface table and the
// name-to-index look-up, built from the adapters unless a test set them.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "device/core/utf16.h"
#include "device/sim/net/records.h"
#include "device/sim/net/size_protocol.h"

namespace dev::sim {
namespace {

// The size is one fixed record per adapter plus the spare address strings for both of its chains.
// WriteAdapter must draw on the spare area for the same two lists, or the writes and this sum part
// ways.
ULONG BytesNeeded(const std::vector<Adapter>& adapters) {
  std::size_t spare = 0;
  for (const Adapter& a : adapters) spare += SpareFor(a.addresses.size()) + SpareFor(a.gateways.size());
  return static_cast<ULONG>(adapters.size() * sizeof(IP_ADAPTER_INFO) + spare * sizeof(IP_ADDR_STRING));
}

// Expects a zeroed record, as it sets only some of the fields, and a SpareLinks that carries on
// from the adapter before.
void WriteAdapter(IP_ADAPTER_INFO& r, const Adapter& a, SpareLinks& spare) {
  r.ComboIndex = a.index;
  CopyText(r.AdapterName, a.name);
  CopyText(r.Description, a.description);
  // The smaller of the two sizes bounds the copy, so an overlong hardware address is cut to the
  // array.
  std::size_t bytes = std::min(a.hardwareAddress.size(), sizeof r.Address);
  std::copy_n(a.hardwareAddress.begin(), bytes, r.Address);
  // Without an override the length is the number of bytes copied: a 6-byte address reports 6.
  r.AddressLength = a.addressLength.value_or(static_cast<UINT>(bytes));
  r.Index = a.index;
  r.Type = a.type;
  r.DhcpEnabled = a.dhcpEnabled ? 1 : 0;
  spare.WriteChain(r.IpAddressList, a.addresses);
  // Null when there are no addresses, otherwise the head of the list inside this same record.
  r.CurrentIpAddress = a.addresses.empty() ? nullptr : &r.IpAddressList;
  spare.WriteChain(r.GatewayList, WithoutMasks(a.gateways));
  CopyText(r.DhcpServer.IpAddress.String, a.dhcpServer);
  r.HaveWins = !a.primaryWins.empty() || !a.secondaryWins.empty();
  CopyText(r.PrimaryWinsServer.IpAddress.String, a.primaryWins);
  CopyText(r.SecondaryWinsServer.IpAddress.String, a.secondaryWins);
  r.LeaseObtained = a.leaseObtained;
  r.LeaseExpires = a.leaseExpires;
}

// The platform's names are 8-bit; the table carries them widened unit by unit.
std::u16string Widened(const std::string& name) {
  std::u16string wide;
  // Each byte becomes one unit without decoding, so a two-byte UTF-8 character turns into two
  // units. The unsigned step prevents sign extension of bytes from 0x80 up.
  for (char c : name) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  return wide;
}

std::vector<InterfaceEntry> Entries(const Network& net) {
  // An explicitly set table is used even when it is empty; only an unset one falls back to the
  // adapters.
  if (net.interfaces) return *net.interfaces;
  std::vector<InterfaceEntry> entries;
  for (const Adapter& a : net.adapters) entries.push_back({a.index, Widened(a.name)});
  return entries;
}

// The map can be set apart from the interface table, so a test may let the two disagree about an
// adapter.
std::map<std::u16string, ULONG> IndexByName(const Network& net) {
  if (net.adapterIndexByName) return *net.adapterIndexByName;
  std::map<std::u16string, ULONG> map;
  for (const Adapter& a : net.adapters) map.emplace(Widened(a.name), a.index);
  return map;
}

void WriteEntry(IP_ADAPTER_INDEX_MAP& e, const InterfaceEntry& entry) {
  e.Index = entry.index;
  // Longer names are truncated so that the zero below always lands inside the array.
  std::size_t units = entry.name.size() < MAX_ADAPTER_NAME - 1 ? entry.name.size() : MAX_ADAPTER_NAME - 1;
  std::memcpy(e.Name, entry.name.data(), units * sizeof(WCHAR));
  e.Name[units] = 0;
}

}  // namespace
}  // namespace dev::sim

DWORD GetAdaptersInfo(PIP_ADAPTER_INFO pAdapterInfo, PULONG pOutBufLen) {
  using namespace dev::sim;
  Network& net = TheNetwork();
  // The hook may change the network, so it has to come before the size is worked out.
  if (net.onAdaptersInfo) net.onAdaptersInfo(net);
  const std::vector<Adapter>& adapters = net.adapters;
  ULONG needed = BytesNeeded(adapters);
  // An empty adapter list hands ERROR_NO_DATA to the size answer; otherwise there is no such
  // special result.
  std::optional<DWORD> none = adapters.empty() ? std::optional<DWORD>(ERROR_NO_DATA) : std::nullopt;
  SizeAnswer answer = Answer(net, {"GetAdaptersInfo", needed, ERROR_BUFFER_OVERFLOW, none}, net.forcedAdaptersInfo,
                             pAdapterInfo, pOutBufLen);
  if (!answer.fill) return answer.result;

  // Clears exactly the measured bytes, records and spare area alike; anything beyond them in a
  // larger buffer stays as it was.
  std::memset(pAdapterInfo, 0, needed);
  // With two adapters the spare strings begin where a third record would.
  SpareLinks spare(pAdapterInfo + adapters.size());
  for (std::size_t i = 0; i < adapters.size(); ++i) {
    pAdapterInfo[i].Next = i + 1 < adapters.size() ? &pAdapterInfo[i + 1] : nullptr;
    WriteAdapter(pAdapterInfo[i], adapters[i], spare);
  }
  return NO_ERROR;
}

DWORD GetInterfaceInfo(PIP_INTERFACE_INFO pIfTable, PULONG dwOutBufLen) {
  using namespace dev::sim;
  Network& net = TheNetwork();
  // One copy of the entries serves both the measuring and the writing, so the two cannot disagree.
  std::vector<InterfaceEntry> entries = Entries(net);
  // Room for at least one entry, as the record declares one.
  std::size_t slots = entries.empty() ? 1 : entries.size();
  // With no entries the size still covers one slot, which stays zeroed.
  ULONG needed = static_cast<ULONG>(offsetof(IP_INTERFACE_INFO, Adapter) + slots * sizeof(IP_ADAPTER_INDEX_MAP));
  SizeAnswer answer = Answer(net, {"GetInterfaceInfo", needed, ERROR_INSUFFICIENT_BUFFER, std::nullopt},
                             net.forcedInterfaceInfo, pIfTable, dwOutBufLen);
  if (!answer.fill) return answer.result;

  std::memset(pIfTable, 0, needed);
  // The reported count may be overridden, while the loop below writes the actual entries whatever
  // it says.
  pIfTable->NumAdapters = net.reportedInterfaceCount.value_or(static_cast<LONG>(entries.size()));
  IP_ADAPTER_INDEX_MAP* slot = pIfTable->Adapter;
  for (const InterfaceEntry& entry : entries) WriteEntry(*slot++, entry);
  return NO_ERROR;
}

DWORD GetAdapterIndex(LPWSTR AdapterName, PULONG IfIndex) {
  using namespace dev::sim;
  Network& net = TheNetwork();
  std::u16string_view name = dev::core::ViewOf(AdapterName);
  net.Log("GetAdapterIndex " + dev::core::ToUtf8(name));
  // Checked after logging, so a call with a null argument is still recorded.
  if (AdapterName == nullptr || IfIndex == nullptr) return ERROR_INVALID_PARAMETER;
  std::map<std::u16string, ULONG> map = IndexByName(net);
  // The match is exact, case included, against the widened names; a miss returns an error without
  // writing the index.
  auto found = map.find(std::u16string(name));
  if (found == map.end()) return ERROR_INVALID_PARAMETER;
  *IfIndex = found->second;
  return NO_ERROR;
}
