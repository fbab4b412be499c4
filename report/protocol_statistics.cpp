// The IP, ICMP, TCP and UDP sections: each protocol's counters read at the
// moment the report is built, or one error line in place of its section.
#include "report/report.h"

// Reads four sets of protocol counters and appends them to the report as text. A table pairs each
// record size with a query, a writer and an error line, and one loop walks it, so the sections
// share allocation, failure handling and release. The writers format into a local buffer and hand
// the text to AppendReportText, so they keep no state between calls. A protocol that fails costs
// only its own section.
#define SCRATCH_UNITS 4096
#define ERROR_LINE_UNITS 256

// Common shapes that let one loop serve four record types. The small wrappers below cast the
// pointer inside a function of exactly this type, because calling a function through a pointer of
// another type is undefined behaviour.
typedef DWORD (*StatisticsQuery)(void* record);
typedef void (*SectionWriter)(LPWSTR report, const void* record);

// The size, query and writer of a row must all refer to the same record type. The compiler can't
// check this through void*, and a size too small would let the query write past its block.
struct ProtocolSection {
  size_t recordSize;
  StatisticsQuery query;
  SectionWriter writer;
  LPCWSTR errorLine;
};

static DWORD QueryIp(void* record) {
  return GetIpStatistics((PMIB_IPSTATS)record);
}
static DWORD QueryIcmp(void* record) {
  return GetIcmpStatistics((PMIB_ICMP)record);
}
static DWORD QueryTcp(void* record) {
  return GetTcpStatistics((PMIB_TCPSTATS)record);
}
static DWORD QueryUdp(void* record) {
  return GetUdpStatistics((PMIB_UDPSTATS)record);
}

static void WriteIp(LPWSTR report, const void* record) {
  AppendIpStatistics(report, (const MIB_IPSTATS*)record);
}
static void WriteIcmp(LPWSTR report, const void* record) {
  AppendIcmpStatistics(report, (const MIB_ICMP*)record);
}
static void WriteTcp(LPWSTR report, const void* record) {
  AppendTcpStatistics(report, (const MIB_TCPSTATS*)record);
}
static void WriteUdp(LPWSTR report, const void* record) {
  AppendUdpStatistics(report, (const MIB_UDPSTATS*)record);
}

// Row order is section order in the report. A new protocol needs a row here plus its two wrappers.
static const ProtocolSection ProtocolSections[] = {
    {sizeof(MIB_IPSTATS), QueryIp, WriteIp, u"Oribel: error in getting ip statistics.\n"},
    {sizeof(MIB_ICMP), QueryIcmp, WriteIcmp, u"Oribel: error in getting icmp statistics.\n"},
    {sizeof(MIB_TCPSTATS), QueryTcp, WriteTcp, u"Oribel: error in getting tcp statistics.\n"},
    {sizeof(MIB_UDPSTATS), QueryUdp, WriteUdp, u"Oribel: error in getting udp statistics.\n"},
};

void AppendProtocolStatistics(LPWSTR report) {
  for (const ProtocolSection& section : ProtocolSections) {
    void* record = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, section.recordSize);
    // The null test must come first, since && then skips the query when there is no memory. Failed
    // allocation and failed query both end in the same error line, and the loop goes on to the
    // next protocol.
    if (record != nullptr && section.query(record) == NO_ERROR) {
      section.writer(report, record);
    } else {
      WCHAR line[ERROR_LINE_UNITS];
      StringCchCopyW(line, ERROR_LINE_UNITS, section.errorLine);
      AppendReportText(report, line);
    }
    // Reached on both paths, so the record is released whether or not it was written; the test
    // covers the failed allocation.
    if (record != nullptr) HeapFree(GetProcessHeap(), 0, record);
  }
}

void AppendIpStatistics(LPWSTR report, const MIB_IPSTATS* s) {
  // The loop never passes null, but the writer is also declared for other callers; for null it
  // adds nothing, not even a heading.
  if (s == nullptr) return;
  WCHAR text[SCRATCH_UNITS];
  // The 23 arguments follow the record's field order and match the specifiers by position alone. A
  // label inserted without its argument in the same place would shift every number after it. A
  // 32-bit value has at most ten digits, so the text stays well below the 4096 units.
  StringCchPrintfW(text, SCRATCH_UNITS,
                   u"\nIP Statistics\n"
                   u"  IP Forwarding: %lu\n"
                   u"  Default TTL: %lu\n"
                   u"  Datagrams Received: %lu\n"
                   u"  Received Header Errors: %lu\n"
                   u"  Received Address Errors: %lu\n"
                   u"  Datagrams Forwarded: %lu\n"
                   u"  Received Datagrams with Unknown Protocol: %lu\n"
                   u"  Received Datagrams Discarded: %lu\n"
                   u"  Received Datagrams Deliveried: %lu\n"
                   u"  Outgoing Datagram Requests: %lu\n"
                   u"  Outgoing Datagrams Discarded: %lu\n"
                   u"  Transmitted Datagrams Discarded: %lu\n"
                   u"  Num Route Datagrams Discarded: %lu\n"
                   u"  Allowed Reassembly Time: %lu\n"
                   u"  Datagrams Requiring Reassembly: %lu\n"
                   u"  Datagrams Reassembled OK: %lu\n"
                   u"  Datagrams Failed Reassembly: %lu\n"
                   u"  Datagrams Fragmented OK: %lu\n"
                   u"  Datagrams Failed Fragmentation: %lu\n"
                   u"  Fragments Created: %lu\n"
                   u"  Interfaces: %lu\n"
                   u"  IP Addresses: %lu\n"
                   u"  Routes in the IP Routing Table: %lu\n",
                   s->dwForwarding, s->dwDefaultTTL, s->dwInReceives, s->dwInHdrErrors,
                   s->dwInAddrErrors, s->dwForwDatagrams, s->dwInUnknownProtos, s->dwInDiscards,
                   s->dwInDelivers, s->dwOutRequests, s->dwRoutingDiscards, s->dwOutDiscards,
                   s->dwOutNoRoutes, s->dwReasmTimeout, s->dwReasmReqds, s->dwReasmOks,
                   s->dwReasmFails, s->dwFragOks, s->dwFragFails, s->dwFragCreates, s->dwNumIf,
                   s->dwNumAddr, s->dwNumRoutes);
  AppendReportText(report, text);
}

// One line of the ICMP table. The format takes the label, then the received and the sent count. It
// is kept per row because labels differ in length: "Echo Requests" needs two tabs before the first
// number, while the 28 characters of "Destination Unreachable Mess" need none.
struct IcmpRow {
  LPCWSTR label;
  LPCWSTR format;
  size_t field;  // offset of the counter in MIBICMPSTATS
};

// Byte offset, not an index: dwEchos is the eighth counter, so its offset is 7 * 4 = 28.
#define ICMP_FIELD(name) offsetof(MIBICMPSTATS, name)

static const IcmpRow IcmpRows[] = {
    {u"Number of Messages", u"  %s\t%10lu \t%10lu\n", ICMP_FIELD(dwMsgs)},
    {u"Number of Errors", u"  %s\t\t%10lu\t%10lu\n", ICMP_FIELD(dwErrors)},
    {u"Destination Unreachable Mess", u"  %s%10lu\t%10lu\n", ICMP_FIELD(dwDestUnreachs)},
    {u"TTL Exceeded Messages", u"  %s\t%10lu\t%10lu\n", ICMP_FIELD(dwTimeExcds)},
    {u"Parameter Problem Messages", u"  %s%10lu\t%10lu\n", ICMP_FIELD(dwParmProbs)},
    {u"Source Quench Messages", u"  %s\t%10lu\t%10lu\n", ICMP_FIELD(dwSrcQuenchs)},
    {u"Redirect Messages", u"  %s\t%10lu\t%10lu\n", ICMP_FIELD(dwRedirects)},
    {u"Echo Requests", u"  %s\t\t%10lu\t%10lu\n", ICMP_FIELD(dwEchos)},
    {u"Echo Responses", u"  %s\t\t%10lu\t%10lu\n", ICMP_FIELD(dwEchoReps)},
    {u"Time-stamp Requests", u"  %s\t%10lu\t%10lu\n", ICMP_FIELD(dwTimestamps)},
    {u"Time-stamp Responses", u"  %s\t%10lu\t%10lu\n", ICMP_FIELD(dwTimestampReps)},
    {u"Address Mask Requests", u"  %s\t%10lu\t%10lu\n", ICMP_FIELD(dwAddrMasks)},
    {u"Address Mask Responses", u"  %s\t%10lu\t%10lu\n", ICMP_FIELD(dwAddrMaskReps)},
};

static DWORD IcmpCounter(const MIBICMPSTATS* stats, size_t field) {
  DWORD value;
  // The offset counts bytes, hence the cast to BYTE* before adding. It must come from ICMP_FIELD,
  // as nothing here checks it; the last valid one is 48, for dwAddrMaskReps.
  memcpy(&value, (const BYTE*)stats + field, sizeof(value));
  return value;
}

void AppendIcmpStatistics(LPWSTR report, const MIB_ICMP* s) {
  if (s == nullptr) return;
  WCHAR text[SCRATCH_UNITS];
  // The column heads are padded to ten places like the %10lu counts below them, so "In" gets eight
  // leading spaces and ends where its numbers end.
  StringCchPrintfW(text, SCRATCH_UNITS, u"\n%s \t\t%10s \t%10s\n", u"ICMP Statistics", u"In",
                   u"Out");
  AppendReportText(report, text);
  for (const IcmpRow& row : IcmpRows) {
    // The buffer is reused for each row, which works because the previous line has already been
    // appended. The same offset is read from both halves of the record.
    StringCchPrintfW(text, SCRATCH_UNITS, row.format, row.label,
                     IcmpCounter(&s->stats.icmpInStats, row.field),
                     IcmpCounter(&s->stats.icmpOutStats, row.field));
    AppendReportText(report, text);
  }
}

// Each name carries its own line feed, because it finishes the line that AppendTcpStatistics has
// left open. MIB_TCP_RTO_OTHER and unknown values alike fall to the default.
static LPCWSTR RtoAlgorithmName(DWORD algorithm) {
  switch (algorithm) {
    case MIB_TCP_RTO_CONSTANT: return u"Constant Time-out\n";
    case MIB_TCP_RTO_RSRE: return u"MIL-STD-1778\n";
    case MIB_TCP_RTO_VANJ: return u"Van Jacobson's\n";
    default: return u"Other\n";
  }
}

void AppendTcpStatistics(LPWSTR report, const MIB_TCPSTATS* s) {
  if (s == nullptr) return;
  WCHAR text[SCRATCH_UNITS];
  StringCchCopyW(text, SCRATCH_UNITS, u"\nTCP Statistics\n  Time-out Algorithm: ");
  AppendReportText(report, text);
  AppendReportText(report, RtoAlgorithmName(s->dwRtoAlgorithm));
  // Covers the fourteen fields after dwRtoAlgorithm, which was already written as a name. Here too
  // the arguments pair with the labels by position only.
  StringCchPrintfW(text, SCRATCH_UNITS,
                   u"  Minimum Time-out (ms): %lu\n"
                   u"  Maximum Time-out (ms): %lu\n"
                   u"  Maximum Connections: %lu\n"
                   u"  Active Opens: %lu\n"
                   u"  Passive Opens: %lu\n"
                   u"  Failed Connection Attempts: %lu\n"
                   u"  Established Connections (Resets): %lu\n"
                   u"  Established Connections (Current): %lu\n"
                   u"  Segments Received/Transmitted: %lu\n"
                   u"  Segments Transmitted: %lu\n"
                   u"  Segments Retransmitted: %lu\n"
                   u"  Incoming Errors: %lu\n"
                   u"  Outgoing Resets: %lu\n"
                   u"  Cumulative Connections: %lu\n",
                   s->dwRtoMin, s->dwRtoMax, s->dwMaxConn, s->dwActiveOpens, s->dwPassiveOpens,
                   s->dwAttemptFails, s->dwEstabResets, s->dwCurrEstab, s->dwInSegs, s->dwOutSegs,
                   s->dwRetransSegs, s->dwInErrs, s->dwOutRsts, s->dwNumConns);
  AppendReportText(report, text);
}

void AppendUdpStatistics(LPWSTR report, const MIB_UDPSTATS* s) {
  if (s == nullptr) return;
  WCHAR text[SCRATCH_UNITS];
  // All five fields in record order. The last is the number of listener entries at the time of the
  // query, not a running total like the four above it.
  StringCchPrintfW(text, SCRATCH_UNITS,
                   u"\nUDP Statistics\n"
                   u"  Datagrams Received: %lu\n"
                   u"  Invalid Port Datagrams: %lu\n"
                   u"  Errors on Received Datagrams: %lu\n"
                   u"  Datagrams Transmitted: %lu\n"
                   u"  Entries in UDP Listener Table: %lu\n",
                   s->dwInDatagrams, s->dwNoPorts, s->dwInErrors, s->dwOutDatagrams, s->dwNumAddrs);
  AppendReportText(report, text);
}
