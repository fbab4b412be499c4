// /proc/net/snmp, and every record filled from it.
#include <cstddef>
#include <cstdint>

#include "device/net/statistics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Parsed once and then read four times, so all the records are filled from the same table.
  const auto table = dev::net::SnmpTable::Parse({reinterpret_cast<const char*>(data), size});
  MIB_IPSTATS ip;
  MIB_ICMP icmp;
  MIB_TCPSTATS tcp;
  MIB_UDPSTATS udp;
  // The column list, record and size in each call belong together and must be changed together.
  dev::net::FillCounters(table, dev::net::IpColumns(), &ip, sizeof ip);
  dev::net::FillCounters(table, dev::net::IcmpColumns(), &icmp, sizeof icmp);
  dev::net::FillCounters(table, dev::net::TcpColumns(), &tcp, sizeof tcp);
  dev::net::FillCounters(table, dev::net::UdpColumns(), &udp, sizeof udp);
  return 0;
}
