// The adapter operations of the IP Helper: the adapter records, the
// interface table and the name-to-index look-up, each answered from a fresh
// look at the kernel (as fresh as the state looks: look_rate.h) with the
// platform's size protocol.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "device/net/current_adapters.h"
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
  // Laid once per change: the filling queries share one image while
  // nothing changes, and a size query looks at the kernel's tables alone.
  dev::net::RecordsImage* records = nullptr;
  std::optional<size_t> needed;
  if (pAdapterInfo == nullptr)
    needed = dev::net::CurrentRecordsSize();
  else if ((records = dev::net::CurrentRecords()))
    needed = records->Size();
  if (!needed) return ERROR_GEN_FAILURE;
  if (*needed == 0) return ERROR_NO_DATA;
  if (*needed > 0xFFFFFFFFu) return ERROR_NOT_ENOUGH_MEMORY;
  if (records == nullptr || *pOutBufLen < *needed) {
    *pOutBufLen = static_cast<ULONG>(*needed);
    return ERROR_BUFFER_OVERFLOW;
  }
  records->CopyTo(pAdapterInfo);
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
