// The interface table, the name-to-index map and the lease calls that take
// an entry of that table.
#include <cstddef>
#include <cstring>

#include "device/core/utf16.h"
#include "device/sim/net/size_protocol.h"

namespace dev::sim {
namespace {

// The platform's names are 8-bit; the table carries them widened unit by unit.
std::u16string Widened(const std::string& name) {
  std::u16string wide;
  // The step through unsigned char matters where char is signed: byte 0xE9 must become 0x00E9, not
  // 0xFFE9.
  for (char c : name) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
  return wide;
}

std::vector<InterfaceEntry> Entries(const Network& net) {
  // A table set on the network replaces the one derived from the adapters entirely; the two are
  // not merged.
  if (net.interfaces) return *net.interfaces;
  std::vector<InterfaceEntry> entries;
  for (const Adapter& a : net.adapters) entries.push_back({a.index, Widened(a.name)});
  return entries;
}

std::map<std::u16string, ULONG> IndexByName(const Network& net) {
  if (net.adapterIndexByName) return *net.adapterIndexByName;
  std::map<std::u16string, ULONG> map;
  // emplace keeps the first index when two adapters have the same name.
  for (const Adapter& a : net.adapters) map.emplace(Widened(a.name), a.index);
  return map;
}

void WriteEntry(IP_ADAPTER_INDEX_MAP& e, const InterfaceEntry& entry) {
  e.Index = entry.index;
  // Names are cut to MAX_ADAPTER_NAME - 1 units, which leaves room for the closing zero.
  std::size_t units = entry.name.size() < MAX_ADAPTER_NAME - 1 ? entry.name.size() : MAX_ADAPTER_NAME - 1;
  std::memcpy(e.Name, entry.name.data(), units * sizeof(WCHAR));
  e.Name[units] = 0;
}

// The result is passed by value, read before the effect runs, so an effect that changes the
// network's result setting alters only later calls.
DWORD LeaseCall(const char* name, PIP_ADAPTER_INDEX_MAP entry, DWORD result,
                const std::function<void(Network&, ULONG)>& effect) {
  Network& net = TheNetwork();
  // A null entry is logged and refused before the effect, which needs an index.
  if (entry == nullptr) {
    net.Log(std::string(name) + " null");
    return ERROR_INVALID_PARAMETER;
  }
  net.Log(std::string(name) + " " + std::to_string(entry->Index));
  if (effect) effect(net, entry->Index);
  return result;
}

}  // namespace
}  // namespace dev::sim

DWORD GetInterfaceInfo(PIP_INTERFACE_INFO pIfTable, PULONG dwOutBufLen) {
  using namespace dev::sim;
  Network& net = TheNetwork();
  std::vector<InterfaceEntry> entries = Entries(net);
  // Room for at least one entry, as the record declares one.
  std::size_t slots = entries.empty() ? 1 : entries.size();
  // Measured from the offset of the entry array, because the record's own size already includes
  // one entry. Three entries need that offset plus three map records.
  ULONG needed = static_cast<ULONG>(offsetof(IP_INTERFACE_INFO, Adapter) + slots * sizeof(IP_ADAPTER_INDEX_MAP));
  SizeAnswer answer = Answer(net, {"GetInterfaceInfo", needed, ERROR_INSUFFICIENT_BUFFER, std::nullopt},
                             net.forcedInterfaceInfo, pIfTable, dwOutBufLen);
  if (!answer.fill) return answer.result;

  std::memset(pIfTable, 0, needed);
  // A test can make the count differ from the entries written; the buffer size still follows the
  // real entries.
  pIfTable->NumAdapters = net.reportedInterfaceCount.value_or(static_cast<LONG>(entries.size()));
  IP_ADAPTER_INDEX_MAP* slot = pIfTable->Adapter;
  for (const InterfaceEntry& entry : entries) WriteEntry(*slot++, entry);
  return NO_ERROR;
}

DWORD GetAdapterIndex(LPWSTR AdapterName, PULONG IfIndex) {
  using namespace dev::sim;
  Network& net = TheNetwork();
  std::u16string_view name = dev::core::ViewOf(AdapterName);
  // Logged ahead of the argument checks, so refused calls leave a trace too.
  net.Log("GetAdapterIndex " + dev::core::ToUtf8(name));
  if (AdapterName == nullptr || IfIndex == nullptr) return ERROR_INVALID_PARAMETER;
  // Built anew on each call, so changes to the adapters take effect at once.
  std::map<std::u16string, ULONG> map = IndexByName(net);
  auto found = map.find(std::u16string(name));
  // An unknown name leaves the caller's index untouched.
  if (found == map.end()) return ERROR_INVALID_PARAMETER;
  *IfIndex = found->second;
  return NO_ERROR;
}

// Result and effect come from the network's renew settings; the release call below does the same
// with its own pair.
DWORD IpRenewAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) {
  dev::sim::Network& net = dev::sim::TheNetwork();
  return dev::sim::LeaseCall("IpRenewAddress", AdapterInfo, net.renewResult, net.onRenew);
}

DWORD IpReleaseAddress(PIP_ADAPTER_INDEX_MAP AdapterInfo) {
  dev::sim::Network& net = dev::sim::TheNetwork();
  return dev::sim::LeaseCall("IpReleaseAddress", AdapterInfo, net.releaseResult, net.onRelease);
}
