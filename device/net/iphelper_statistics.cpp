// The statistics operations of the IP Helper: /proc/net/snmp for the
// counters, the kernel's tables and /proc/net/{tcp,udp} for the counts.
// A source that is missing or malformed fails the call; nothing is guessed.
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <optional>

#include "device/net/files.h"
#include "device/net/netlink_dump.h"
#include "device/net/rtnl_records.h"
#include "device/net/statistics.h"
#include "platform/iphelper.h"

namespace {

using dev::net::SnmpTable;

// Reads the file afresh on each call, so the counters of two calls belong to different moments.
std::optional<SnmpTable> ReadSnmp() {
  const auto f = dev::net::ReadFile("/proc/net/snmp");
  if (!f) return std::nullopt;
  return SnmpTable::Parse(f->data);
}

// The cap is 256 MiB instead of ReadFile's default 4 MiB, because these tables hold a row for
// every socket and can grow long on a busy host.
std::optional<uint32_t> CountRows(const char* path) {
  const auto f = dev::net::ReadFile(path, 1 << 28);
  if (!f) return std::nullopt;
  return dev::net::CountTableRows(f->data);
}

// Works in a local record and copies it out at the end, so a failure leaves the caller's record as
// it was. A missing file and counters that cannot be filled give different errors.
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
  // The counts come from three separate dumps, and one failing fails the call before any counter
  // is read.
  const auto links = dev::net::DumpRecords(dev::net::LinkDumpRequest, dev::net::ParseLinks);
  const auto addresses = dev::net::DumpRecords(dev::net::AddressDumpRequest, dev::net::ParseAddresses);
  const auto routes = dev::net::DumpRecords(dev::net::RouteDumpRequest, dev::net::ParseRoutes);
  if (!links || !addresses || !routes) return ERROR_GEN_FAILURE;
  MIB_IPSTATS s{};
  // Fill replaces the whole of s, so the fields set by hand must come after it.
  if (const DWORD r = Fill(&s, dev::net::IpColumns()); r != NO_ERROR) return r;
  // Linux never throws away valid routing entries: its routing discards are
  // truly none.
  s.dwRoutingDiscards = 0;
  s.dwNumIf = static_cast<DWORD>(links->size());
  s.dwNumAddr = static_cast<DWORD>(addresses->size());
  s.dwNumRoutes = static_cast<DWORD>(routes->size());
  *pStats = s;
  return NO_ERROR;
}

// Needs no null test of its own, since Fill makes it on the caller's pointer; the other operations
// pass Fill a local record and so test first.
DWORD GetIcmpStatistics(PMIB_ICMP pStats) { return Fill(pStats, dev::net::IcmpColumns()); }

DWORD GetTcpStatistics(PMIB_TCPSTATS pStats) {
  if (pStats == nullptr) return ERROR_INVALID_PARAMETER;
  MIB_TCPSTATS s{};
  if (const DWORD r = Fill(&s, dev::net::TcpColumns()); r != NO_ERROR) return r;
  // Counts the IPv4 table; sockets listed in /proc/net/tcp6 are not included.
  const auto connections = CountRows("/proc/net/tcp");
  if (!connections) return ERROR_INVALID_DATA;
  s.dwNumConns = *connections;
  *pStats = s;
  return NO_ERROR;
}

DWORD GetUdpStatistics(PMIB_UDPSTATS pStats) {
  if (pStats == nullptr) return ERROR_INVALID_PARAMETER;
  MIB_UDPSTATS s{};
  if (const DWORD r = Fill(&s, dev::net::UdpColumns()); r != NO_ERROR) return r;
  // The caller's record is written once both sources have been read, so it never holds counters
  // without their row count.
  const auto listeners = CountRows("/proc/net/udp");
  if (!listeners) return ERROR_INVALID_DATA;
  s.dwNumAddrs = *listeners;
  *pStats = s;
  return NO_ERROR;
}
