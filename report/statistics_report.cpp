// Builds the statistics report: caption, host name and address, host
// parameters and protocol counters, and shows it until the user closes it.
#include "adapters/adapters.h"
#include "platform/sockets.h"
#include "report/report.h"
#include "ui/ui.h"

#define HOST_NAME_BYTES 256
// Holds the fixed text, the web address, a host name of 254 characters and
// an address, so even the longest name keeps its address line.
#define HEADING_UNITS 512

static const WCHAR HeadingFormat[] =
    u"\nwww.oribel.example\n\nCurrent IP\n  %s\n  %s\n\nHost Info\n";

// The host's first IPv4 address as dotted-decimal text, or FALSE when the
// host has no name or no address.
static BOOL FindHostAddress(LPWSTR hostName, LPWSTR address) {
  char name[HOST_NAME_BYTES] = {0};
  if (gethostname(name, HOST_NAME_BYTES - 1) != 0) return FALSE;
  name[HOST_NAME_BYTES - 1] = 0;
  HOSTENT* host = gethostbyname(name);
  if (host == nullptr || host->h_addr_list == nullptr || host->h_addr_list[0] == nullptr)
    return FALSE;
  IN_ADDR first;
  memcpy(&first.s_addr, host->h_addr_list[0], sizeof(first.s_addr));
  // inet_ntoa's text belongs to the sockets library: widen it at once.
  WidenText(inet_ntoa(first), address, TEXT_UNITS);
  WidenText(name, hostName, TEXT_UNITS);
  return TRUE;
}

static void BuildAndShowReport(HWND owner, LPCWSTR hostName, LPCWSTR address) {
  LPWSTR report = (LPWSTR)HeapAlloc(GetProcessHeap(), 0, sizeof(StatisticsReport));
  if (report == nullptr) {
    ShowFailureMessage(owner, u"Memory allocation error\n", 0);
    return;
  }
  StringCchCopyW(report, STATISTICS_REPORT_UNITS, PickAdvertCaption());
  WCHAR heading[HEADING_UNITS];
  StringCchPrintfW(heading, HEADING_UNITS, HeadingFormat, hostName, address);
  AppendReportText(report, heading);
  AppendNetworkParams(report);
  AppendProtocolStatistics(report);
  ShowReportDialog(owner, report, u"Pelmora Statistics");
  HeapFree(GetProcessHeap(), 0, report);
}

void ShowStatistics(HWND owner) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) {
    ShowFailureMessage(owner, u"Could not load Windows Sockets DLL.", 0);
    return;
  }
  WCHAR hostName[TEXT_UNITS];
  WCHAR address[TEXT_UNITS];
  if (FindHostAddress(hostName, address)) {
    BuildAndShowReport(owner, hostName, address);
  } else {
    ShowFailureMessage(owner, u"Could not get IP address!", 0);
  }
  WSACleanup();
}
