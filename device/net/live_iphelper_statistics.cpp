// The statistics operations of the IP Helper: /proc/net/snmp for the
// counters; the mirror of the kernel's tables, /proc/net/sockstat and
// /proc/net/udp for the counts.
// A source that is missing or malformed fails the call; nothing is guessed.
#include <optional>

#include "device/net/files.h"
#include "device/net/kernel_mirror.h"
#include "device/net/net_state.h"
#include "device/net/statistics.h"
#include "platform/iphelper.h"

namespace {

using dev::net::SnmpTable;

std::string Proc(const char* path) { return dev::net::Current().roots.proc + path; }

std::optional<SnmpTable> ReadSnmp() {
  dev::net::State& net = dev::net::Current();
  if (net.snmpOnce) return net.snmpOnce;
  const auto f = dev::net::ReadFile(Proc("/net/snmp"));
  if (!f) return std::nullopt;
  std::optional<SnmpTable> table = SnmpTable::Parse(f->data);
  if (net.looks == dev::net::Looks::kOnce) net.snmpOnce = table;
  return table;
}

std::optional<uint32_t> CountRows(const char* path) {
  const auto f = dev::net::ReadFile(Proc(path), 1 << 28);
  if (!f) return std::nullopt;
  return dev::net::CountTableRows(f->data);
}

template <typename Record>
DWORD Fill(Record* record, std::span<const dev::net::CounterColumn> columns) {
  if (record == nullptr) return ERROR_INVALID_PARAMETER;
  const auto table = ReadSnmp();
  if (!table) return ERROR_FILE_NOT_FOUND;
  Record filled{};
  if (!dev::net::FillCounters(*table, columns, &filled, sizeof filled)) return ERROR_INVALID_DATA;
  *record = filled;
  return NO_ERROR;
}

}  // namespace

DWORD GetIpStatistics(PMIB_IPSTATS pStats) {
  if (pStats == nullptr) return ERROR_INVALID_PARAMETER;
  const dev::net::MirrorView* kernel = dev::net::CurrentTables();
  if (kernel == nullptr) return ERROR_GEN_FAILURE;
  MIB_IPSTATS s{};
  if (const DWORD r = Fill(&s, dev::net::IpColumns()); r != NO_ERROR) return r;
  // Linux never throws away valid routing entries: its routing discards are
  // truly none.
  s.dwRoutingDiscards = 0;
  s.dwNumIf = static_cast<DWORD>(kernel->tables.links.size());
  s.dwNumAddr = static_cast<DWORD>(kernel->tables.AddressCount());
  s.dwNumRoutes = static_cast<DWORD>(kernel->tables.routes.size());
  *pStats = s;
  return NO_ERROR;
}

DWORD GetIcmpStatistics(PMIB_ICMP pStats) { return Fill(pStats, dev::net::IcmpColumns()); }

DWORD GetTcpStatistics(PMIB_TCPSTATS pStats) {
  if (pStats == nullptr) return ERROR_INVALID_PARAMETER;
  MIB_TCPSTATS s{};
  if (const DWORD r = Fill(&s, dev::net::TcpColumns()); r != NO_ERROR) return r;
  // The connection table's entries as the kernel counts them: its IPv4
  // sockets in the table (listening, connecting, established, closing) and
  // the time-wait ones. Rows of /proc/net/tcp would say the same but cost
  // milliseconds even in an empty namespace, the kernel walking every
  // bucket of a hash it shares among all namespaces. The count leaves out
  // handshakes in flight (SYN_RECV, only requests yet), and takes in IPv6
  // time-wait, which the kernel counts together with IPv4's.
  const auto sockstat = dev::net::ReadFile(Proc("/net/sockstat"));
  const auto connections = sockstat ? dev::net::TcpTableEntries(sockstat->data) : std::nullopt;
  if (!connections) return ERROR_INVALID_DATA;
  s.dwNumConns = *connections;
  *pStats = s;
  return NO_ERROR;
}

DWORD GetUdpStatistics(PMIB_UDPSTATS pStats) {
  if (pStats == nullptr) return ERROR_INVALID_PARAMETER;
  MIB_UDPSTATS s{};
  if (const DWORD r = Fill(&s, dev::net::UdpColumns()); r != NO_ERROR) return r;
  const auto listeners = CountRows("/net/udp");
  if (!listeners) return ERROR_INVALID_DATA;
  s.dwNumAddrs = *listeners;
  *pStats = s;
  return NO_ERROR;
}
