// The "Host Info" section: the host-wide parameters of one GetNetworkParams
// query, or one failure line in their place.
#include "adapters/adapters.h"
#include "report/report.h"

// Turns one host-wide parameter record into report lines. The query runs twice, first for the size
// and then for the data, and the record is freed once its lines are appended. Values arrive as
// 8-bit text, so each line is formatted narrow, widened and then added to the report.
#define LINE_BYTES 256
#define WIDE_LINE_UNITS 512

static void AppendFailureLine(LPWSTR report, LPCWSTR format, DWORD code) {
  WCHAR line[TEXT_UNITS];
  StringCchPrintfW(line, TEXT_UNITS, format, (int)code);
  AppendReportText(report, line);
}

// Formats one 8-bit line, widens it and appends it. A line cut at its 255
// characters keeps its line end.
static void AppendLine(LPWSTR report, LPCSTR format, LPCSTR value) {
  char line[LINE_BYTES];
  WCHAR wide[WIDE_LINE_UNITS];
  // On overflow the text fills indexes 0 to 254 with the terminator at 255. Overwriting index 254
  // restores the line feed that was cut, so the next line doesn't run on.
  if (StringCchPrintfA(line, LINE_BYTES, format, value) == STRSAFE_E_INSUFFICIENT_BUFFER) {
    line[LINE_BYTES - 2] = '\n';
  }
  WidenText(line, wide, WIDE_LINE_UNITS);
  AppendReportText(report, wide);
}

static LPCSTR YesNo(UINT flag) {
  return flag ? "Yes" : "No";
}

static LPCSTR NodeTypeName(UINT nodeType) {
  switch (nodeType) {
    case BROADCAST_NODETYPE: return "Broadcast";
    case PEER_TO_PEER_NODETYPE: return "Peer to peer";
    case MIXED_NODETYPE: return "Mixed";
    case HYBRID_NODETYPE: return "Hybrid";
    // An unknown type gives an empty value; the caller still ends the line.
    default: return "";
  }
}

static void AppendParams(LPWSTR report, const FIXED_INFO* info) {
  AppendLine(report, "  Host Name:\t%s\n", info->HostName);
  AppendLine(report, "  DNS Servers:\t%s\n", info->DnsServerList.IpAddress.String);
  // Starts at Next because the embedded head was printed above; extra servers get a dashed label.
  for (const IP_ADDR_STRING* dns = info->DnsServerList.Next; dns != nullptr; dns = dns->Next) {
    AppendLine(report, "  ---\t\t%s\n", dns->IpAddress.String);
  }
  // This format takes no value, so the empty string goes unused. The next call completes the line.
  AppendLine(report, "  Node Type:\t", "");
  AppendLine(report, "%s\n", NodeTypeName(info->NodeType));
  AppendLine(report, "  IP Routing:\t%s\n", YesNo(info->EnableRouting));
  AppendLine(report, "  WINS Proxy:\t%s\n", YesNo(info->EnableProxy));
  AppendLine(report, "  NetBIOS Scope ID:\t%s\n", info->ScopeId);
  AppendLine(report, "  NetBIOS Resolution Uses DNS: %s\n", YesNo(info->EnableDns));
}

void AppendNetworkParams(LPWSTR report) {
  ULONG size = 0;
  DWORD result = GetNetworkParams(nullptr, &size);
  if (result != NO_ERROR && result != ERROR_BUFFER_OVERFLOW) {
    AppendFailureLine(report, u"GetNetworkParams sizing failed with error %d\n", result);
    return;
  }
  PFIXED_INFO info = (PFIXED_INFO)LocalAlloc(LPTR, size);
  if (info == nullptr) {
    AppendFailureLine(report, u"Memory allocation error\n", 0);
    return;
  }
  result = GetNetworkParams(info, &size);
  // The sizing result does not guarantee this call: the parameters can grow in between. The block
  // is released before the failure line is written.
  if (result != NO_ERROR) {
    LocalFree(info);
    AppendFailureLine(report, u"GetNetworkParams failed with error %d\n", result);
    return;
  }
  AppendParams(report, info);
  LocalFree(info);
}
