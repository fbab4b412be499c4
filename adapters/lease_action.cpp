// Renews or releases the chosen adapter's DHCP lease. The lease calls take
// an entry of the interface table, so the name is first mapped to an index.
#include "adapters/adapters.h"
#include "platform/iphelper.h"

// The entry of the table that carries index, or null. Only entries that lie
// inside the buffer are read, whatever NumAdapters claims.
static PIP_ADAPTER_INDEX_MAP FindInterface(PIP_INTERFACE_INFO table, ULONG size, ULONG index) {
  size_t header = (size_t)((const BYTE*)table->Adapter - (const BYTE*)table);
  if (size < header) return nullptr;
  LONG room = (LONG)((size - header) / sizeof(IP_ADAPTER_INDEX_MAP));
  LONG count = (table->NumAdapters < room) ? table->NumAdapters : room;
  for (LONG i = 0; i < count; i++) {
    if (table->Adapter[i].Index == index) return &table->Adapter[i];
  }
  return nullptr;
}

// The interface table through the size protocol, or null after telling the
// user why not.
static PIP_INTERFACE_INFO QueryInterfaces(HWND panel, ULONG* size) {
  *size = 0;
  DWORD result = GetInterfaceInfo(nullptr, size);
  if (result != NO_ERROR && result != ERROR_INSUFFICIENT_BUFFER) {
    ShowFailureMessage(panel, u"GetInterfaceInfo sizing failed with error %d\n", result);
    return nullptr;
  }
  PIP_INTERFACE_INFO table = (PIP_INTERFACE_INFO)LocalAlloc(LPTR, *size);
  if (table == nullptr) {
    ShowFailureMessage(panel, u"Memory allocation error\n", 0);
    return nullptr;
  }
  result = GetInterfaceInfo(table, size);
  if (result != NO_ERROR) {
    ShowFailureMessage(panel, u"GetInterfaceInfo failed with error %d\n", result);
    LocalFree(table);
    return nullptr;
  }
  return table;
}

void RenewOrReleaseLease(HWND panel, int index, BOOL release) {
  const char* name = AdapterNameAt(index);
  if (name == nullptr) return;
  WCHAR wideName[TEXT_UNITS];
  WidenText(name, wideName, TEXT_UNITS);
  ULONG adapterIndex = 0xFFFFFFFF;

  ULONG size;
  PIP_INTERFACE_INFO table = QueryInterfaces(panel, &size);
  if (table == nullptr) return;
  GetAdapterIndex(wideName, &adapterIndex);
  PIP_ADAPTER_INDEX_MAP entry = FindInterface(table, size, adapterIndex);
  if (entry != nullptr && release) {
    IpReleaseAddress(entry);
  } else if (entry != nullptr) {
    IpRenewAddress(entry);
  }
  LocalFree(table);
}
