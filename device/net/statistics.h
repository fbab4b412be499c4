// The protocol counters of the IP Helper's statistics records, taken from
// /proc/net/snmp by column name, with the counts the records add.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "device/net/text_tables.h"
#include "platform/iphelper.h"

namespace dev::net {

// A record field filled from a column of a protocol's group.
struct CounterColumn {
  size_t offset;  // of the DWORD in the record
  const char* protocol;
  const char* column;
};

// Fills every field named; false (and the record untouched) when any
// column is missing. Values are kept modulo 2^32, as the platform's 32-bit
// counters are (so -1, "no limit", reads 4294967295).
bool FillCounters(const SnmpTable& table, std::span<const CounterColumn> columns, void* record, size_t size);

// The columns of each record.
std::span<const CounterColumn> IpColumns();
std::span<const CounterColumn> IcmpColumns();
std::span<const CounterColumn> TcpColumns();
std::span<const CounterColumn> UdpColumns();

// The entries of the IPv4 TCP connection table, from /proc/net/sockstat's
// line "TCP: inuse N orphan O tw T alloc A mem M": inuse + tw. Nothing when
// the line or either figure is missing or not a number.
std::optional<uint32_t> TcpTableEntries(std::string_view sockstat);

}  // namespace dev::net
