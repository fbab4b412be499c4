/*
 * Fills the platform's 32-bit counter records from named columns of a parsed SnmpTable, driven by
 * constant tables. A table row pairs a byte offset in one record type with a group and a column
 * name, and the accessors at the end hand each table out as a span. FillCounters sees only raw
 * offsets, so the caller must pass the record type that the chosen table was built from. The TCP
 * entry count takes a separate path, straight from sockstat text.
 */
#include "device/net/statistics.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "device/net/text_tables.h"

namespace dev::net {
namespace {

// A field that does not exist stops the build here, but a wrong column name shows only at run
// time, when FillCounters returns false.
#define IP(field, column) CounterColumn{offsetof(MIB_IPSTATS, field), "Ip", column}
// Column names are compared exactly, case included, so "ReasmOKs" must keep its capital K although
// the field is dwReasmOks. A record field without a row keeps whatever the caller put there.
constexpr CounterColumn kIp[] = {
    IP(dwForwarding, "Forwarding"),       IP(dwDefaultTTL, "DefaultTTL"),
    IP(dwInReceives, "InReceives"),       IP(dwInHdrErrors, "InHdrErrors"),
    IP(dwInAddrErrors, "InAddrErrors"),   IP(dwForwDatagrams, "ForwDatagrams"),
    IP(dwInUnknownProtos, "InUnknownProtos"), IP(dwInDiscards, "InDiscards"),
    IP(dwInDelivers, "InDelivers"),       IP(dwOutRequests, "OutRequests"),
    IP(dwOutDiscards, "OutDiscards"),     IP(dwOutNoRoutes, "OutNoRoutes"),
    IP(dwReasmTimeout, "ReasmTimeout"),   IP(dwReasmReqds, "ReasmReqds"),
    IP(dwReasmOks, "ReasmOKs"),           IP(dwReasmFails, "ReasmFails"),
    IP(dwFragOks, "FragOKs"),             IP(dwFragFails, "FragFails"),
    IP(dwFragCreates, "FragCreates"),
};
#undef IP

// Both halves of the ICMP record, "In" columns into the first, "Out" into
// the second.
#define ICMP(field, in, out)                                                             \
  CounterColumn{offsetof(MIB_ICMP, stats.icmpInStats.field), "Icmp", in},                \
      CounterColumn {                                                                    \
    offsetof(MIB_ICMP, stats.icmpOutStats.field), "Icmp", out                            \
  }
// Each line expands to two rows, so 13 lines give 26 columns, and one missing on either side fails
// the whole record.
constexpr CounterColumn kIcmp[] = {
    ICMP(dwMsgs, "InMsgs", "OutMsgs"),
    ICMP(dwErrors, "InErrors", "OutErrors"),
    ICMP(dwDestUnreachs, "InDestUnreachs", "OutDestUnreachs"),
    ICMP(dwTimeExcds, "InTimeExcds", "OutTimeExcds"),
    ICMP(dwParmProbs, "InParmProbs", "OutParmProbs"),
    ICMP(dwSrcQuenchs, "InSrcQuenchs", "OutSrcQuenchs"),
    ICMP(dwRedirects, "InRedirects", "OutRedirects"),
    ICMP(dwEchos, "InEchos", "OutEchos"),
    ICMP(dwEchoReps, "InEchoReps", "OutEchoReps"),
    ICMP(dwTimestamps, "InTimestamps", "OutTimestamps"),
    ICMP(dwTimestampReps, "InTimestampReps", "OutTimestampReps"),
    ICMP(dwAddrMasks, "InAddrMasks", "OutAddrMasks"),
    ICMP(dwAddrMaskReps, "InAddrMaskReps", "OutAddrMaskReps"),
};
#undef ICMP

#define TCP(field, column) CounterColumn{offsetof(MIB_TCPSTATS, field), "Tcp", column}
constexpr CounterColumn kTcp[] = {
    TCP(dwRtoAlgorithm, "RtoAlgorithm"), TCP(dwRtoMin, "RtoMin"),         TCP(dwRtoMax, "RtoMax"),
    TCP(dwMaxConn, "MaxConn"),           TCP(dwActiveOpens, "ActiveOpens"), TCP(dwPassiveOpens, "PassiveOpens"),
    TCP(dwAttemptFails, "AttemptFails"), TCP(dwEstabResets, "EstabResets"), TCP(dwCurrEstab, "CurrEstab"),
    TCP(dwInSegs, "InSegs"),             TCP(dwOutSegs, "OutSegs"),         TCP(dwRetransSegs, "RetransSegs"),
    TCP(dwInErrs, "InErrs"),             TCP(dwOutRsts, "OutRsts"),
};
#undef TCP

#define UDP(field, column) CounterColumn{offsetof(MIB_UDPSTATS, field), "Udp", column}
constexpr CounterColumn kUdp[] = {
    UDP(dwInDatagrams, "InDatagrams"),
    UDP(dwNoPorts, "NoPorts"),
    UDP(dwInErrors, "InErrors"),
    UDP(dwOutDatagrams, "OutDatagrams"),
};
#undef UDP

}  // namespace

// Works in two passes, look-up first and writing second, so that a failure at the last column
// still leaves the record as it was. An empty column list succeeds and writes nothing.
bool FillCounters(const SnmpTable& table, std::span<const CounterColumn> columns, void* record, size_t size) {
  std::vector<DWORD> values;
  for (const CounterColumn& c : columns) {
    const auto v = table.Value(c.protocol, c.column);
    // The whole DWORD must fit: offset 8 passes with a size of 12 and fails with 11.
    if (!v || c.offset + sizeof(DWORD) > size) return false;
    // Going through uint64_t keeps the low 32 bits: 4294967301 becomes 5.
    values.push_back(static_cast<DWORD>(static_cast<uint64_t>(*v)));
  }
  // The first pass pushed exactly one value per column, so the same index serves both lists.
  for (size_t i = 0; i < columns.size(); ++i)
    std::memcpy(static_cast<char*>(record) + columns[i].offset, &values[i], sizeof(DWORD));
  return true;
}

// For "TCP: inuse 5 orphan 0 tw 3 alloc 7 mem 1" the result is 5 + 3 = 8.
std::optional<uint32_t> TcpTableEntries(std::string_view sockstat) {
  std::optional<uint64_t> inuse, tw;
  EachLine(sockstat, [&](std::string_view line) {
    const auto words = Words(line);
    if (words.empty() || words[0] != "TCP:") return;
    // Steps over name and number pairs after the label; a last name without a number is ignored.
    for (size_t i = 1; i + 1 < words.size(); i += 2) {
      const auto v = ParseDecimal(words[i + 1]);
      // A bad figure only skips its pair. If it belonged to inuse or tw, that one stays unset and
      // the check after the loop gives nothing.
      if (!v || *v > UINT32_MAX) continue;
      if (words[i] == "inuse") inuse = *v;
      if (words[i] == "tw") tw = *v;
    }
  });
  if (!inuse || !tw) return std::nullopt;
  return static_cast<uint32_t>(*inuse + *tw);
}

// The spans refer to constants of static storage, so callers may keep them.
std::span<const CounterColumn> IpColumns() { return kIp; }
std::span<const CounterColumn> IcmpColumns() { return kIcmp; }
std::span<const CounterColumn> TcpColumns() { return kTcp; }
std::span<const CounterColumn> UdpColumns() { return kUdp; }

}  // namespace dev::net
