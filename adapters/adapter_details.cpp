// Writes the chosen adapter's current values into the panel's fields. Every
// call queries afresh; any failure leaves the fields as they were.
#include "adapters/adapter_query.h"
#include "adapters/adapters.h"
#include "caltime/calendar_time.h"
#include "res/resource.h"

static void SetFieldA(HWND panel, int control, LPCSTR value) {
  WCHAR text[TEXT_UNITS];
  WidenText(value, text, TEXT_UNITS);
  SetDlgItemText(panel, control, text);
}

// Bytes as two upper-case hex digits each, joined by "-". Only the bytes the
// record holds are read, whatever AddressLength claims.
static void FormatHardwareAddress(const IP_ADAPTER_INFO* adapter, LPSTR text, size_t cchText) {
  UINT length = adapter->AddressLength;
  if (length > sizeof(adapter->Address)) length = sizeof(adapter->Address);
  char part[4];
  for (UINT i = 0; i < length; i++) {
    StringCchPrintfA(part, sizeof(part), (i + 1 < length) ? "%.2X-" : "%.2X",
                     (unsigned)adapter->Address[i]);
    StringCchCatA(text, cchText, part);
  }
}

// The lease texts share one static result: each is set before the next
// conversion.
static void ShowLeaseTimes(HWND panel, const IP_ADAPTER_INFO* adapter) {
  if (adapter->DhcpEnabled == 0) {
    SetDlgItemText(panel, IDC_LEASE_OBTAINED, u"DHCP Disabled");
    SetDlgItemText(panel, IDC_LEASE_EXPIRES, u"DHCP Disabled");
    return;
  }
  SetDlgItemText(panel, IDC_LEASE_OBTAINED, FormatGmtTime(ToCalendarTime(&adapter->LeaseObtained)));
  SetDlgItemText(panel, IDC_LEASE_EXPIRES, FormatGmtTime(ToCalendarTime(&adapter->LeaseExpires)));
}

static void ShowAdapterFields(HWND panel, const IP_ADAPTER_INFO* adapter) {
  char hardware[TEXT_UNITS] = {0};
  FormatHardwareAddress(adapter, hardware, sizeof(hardware));
  SetFieldA(panel, IDC_ADAPTER_ADDRESS, hardware);

  for (const IP_ADDR_STRING* entry = &adapter->IpAddressList; entry != nullptr;
       entry = entry->Next) {
    SetFieldA(panel, IDC_IP_ADDRESS, entry->IpAddress.String);
    SetFieldA(panel, IDC_SUBNET_MASK, entry->IpMask.String);
  }
  for (const IP_ADDR_STRING* entry = &adapter->GatewayList; entry != nullptr; entry = entry->Next) {
    SetFieldA(panel, IDC_DEFAULT_GATEWAY, entry->IpAddress.String);
  }
  SetFieldA(panel, IDC_DHCP_SERVER, adapter->DhcpServer.IpAddress.String);
  SetFieldA(panel, IDC_PRIMARY_WINS, adapter->PrimaryWinsServer.IpAddress.String);
  SetFieldA(panel, IDC_SECONDARY_WINS, adapter->SecondaryWinsServer.IpAddress.String);
  ShowLeaseTimes(panel, adapter);
}

void ShowAdapterDetails(HWND panel, int index) {
  const char* name = AdapterNameAt(index);
  if (name == nullptr) return;

  AdapterQueryStep step;
  DWORD result;
  PIP_ADAPTER_INFO chain = QueryAdapters(&step, &result);
  if (chain == nullptr) return;
  PIP_ADAPTER_INFO adapter = FindAdapter(chain, name);
  if (adapter != nullptr) ShowAdapterFields(panel, adapter);
  LocalFree(chain);
}
