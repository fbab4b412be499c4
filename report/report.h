// The statistics report: one long 16-bit text, line feeds as line ends,
// built from live data on every press of "Stats..." and shown in the
// statistics dialog.
#pragma once

#include "platform/iphelper.h"

// The report's size in units, its terminator included.
#define STATISTICS_REPORT_UNITS 30000

// One report, allocated from the heap for one press of "Stats...".
typedef WCHAR StatisticsReport[STATISTICS_REPORT_UNITS];

#define ADVERT_CAPTION_COUNT 11
extern const WCHAR* const AdvertCaptions[ADVERT_CAPTION_COUNT];

void ShowStatistics(HWND owner);
const WCHAR* PickAdvertCaption(void);

// Appends text to the end of the report; what would pass the report's
// last unit is cut, and the report stays terminated.
void AppendReportText(LPWSTR report, LPCWSTR text);

void AppendNetworkParams(LPWSTR report);
void AppendProtocolStatistics(LPWSTR report);
void AppendIpStatistics(LPWSTR report, const MIB_IPSTATS* stats);
void AppendIcmpStatistics(LPWSTR report, const MIB_ICMP* stats);
void AppendTcpStatistics(LPWSTR report, const MIB_TCPSTATS* stats);
void AppendUdpStatistics(LPWSTR report, const MIB_UDPSTATS* stats);
