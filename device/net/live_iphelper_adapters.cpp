// The adapter operations of the IP Helper: the adapter records, the
// interface table and the name-to-index look-up, each answered from a fresh
// look at the kernel with the platform's size protocol.
#include <algorithm>
#include <string>

#include "device/net/current_adapters.h"
#include "device/net/platform_records.h"
#include "platform/iphelper.h"

namespace {

// 16-bit interface-table names hold one unit per byte of the name.
void WidenName(WCHAR* out, size_t capacity, const std::string& name) {
  const size_t n = std::min(capacity - 1, name.size());
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(name[i]);
  out[n] = 0;
}

// The 8-bit name of a 16-bit one; false when a unit does not fit a byte.
bool NarrowName(LPCWSTR name, std::string& out) {
  for (size_t i = 0; name[i] != 0; ++i) {
    if (name[i] > 0xFF || i >= MAX_ADAPTER_NAME_LENGTH) return false;
    out.push_back(static_cast<char>(name[i]));
  }
  return true;
}

}  // namespace

DWORD GetAdaptersInfo(PIP_ADAPTER_INFO pAdapterInfo, PULONG pOutBufLen) {
  if (pOutBufLen == nullptr) return ERROR_INVALID_PARAMETER;
  // The size does not depend on the holds: a size query skips them and
  // reads the adapter list, which the filling query after it reuses while
  // the kernel's tables stay as they are.
  std::optional<std::vector<dev::net::Adapter>> filled;
  const std::vector<dev::net::Adapter>* adapters = nullptr;
  if (pAdapterInfo == nullptr)
    adapters = dev::net::CurrentAdapterList();
  else if ((filled = dev::net::CurrentAdapters()))
    adapters = &*filled;
  if (adapters == nullptr) return ERROR_GEN_FAILURE;
  if (adapters->empty()) return ERROR_NO_DATA;
  const size_t needed = dev::net::AdapterRecordsSize(*adapters);
  if (needed > 0xFFFFFFFFu) return ERROR_NOT_ENOUGH_MEMORY;
  if (pAdapterInfo == nullptr || *pOutBufLen < needed) {
    *pOutBufLen = static_cast<ULONG>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  dev::net::WriteAdapterRecords(*adapters, pAdapterInfo);
  return NO_ERROR;
}

DWORD GetInterfaceInfo(PIP_INTERFACE_INFO pIfTable, PULONG dwOutBufLen) {
  if (dwOutBufLen == nullptr) return ERROR_INVALID_PARAMETER;
  const auto links = dev::net::CurrentLinks();
  if (!links) return ERROR_GEN_FAILURE;
  const size_t needed = offsetof(IP_INTERFACE_INFO, Adapter) +
                        std::max<size_t>(links->size(), 1) * sizeof(IP_ADAPTER_INDEX_MAP);
  if (pIfTable == nullptr || *dwOutBufLen < needed) {
    *dwOutBufLen = static_cast<ULONG>(needed);
    return ERROR_INSUFFICIENT_BUFFER;
  }
  std::memset(pIfTable, 0, needed);
  pIfTable->NumAdapters = static_cast<LONG>(links->size());
  // The table's entries run on past the declared one, inside the buffer.
  auto* entry = reinterpret_cast<IP_ADAPTER_INDEX_MAP*>(reinterpret_cast<char*>(pIfTable) +
                                                         offsetof(IP_INTERFACE_INFO, Adapter));
  for (const dev::net::Link& link : *links) {
    entry->Index = link.index;
    WidenName(entry->Name, MAX_ADAPTER_NAME, link.name);
    ++entry;
  }
  return NO_ERROR;
}

DWORD GetAdapterIndex(LPWSTR AdapterName, PULONG IfIndex) {
  if (AdapterName == nullptr || IfIndex == nullptr) return ERROR_INVALID_PARAMETER;
  std::string name;
  if (!NarrowName(AdapterName, name)) return ERROR_FILE_NOT_FOUND;
  const auto links = dev::net::CurrentLinks();
  if (!links) return ERROR_GEN_FAILURE;
  for (const dev::net::Link& link : *links)
    if (link.name == name) {
      *IfIndex = link.index;
      return NO_ERROR;
    }
  return ERROR_FILE_NOT_FOUND;
}
