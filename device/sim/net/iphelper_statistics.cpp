// The four protocol statistics queries: the record a test set, or its
// failure code with the caller's record untouched.
#include "device/sim/net/network.h"

namespace dev::sim {
namespace {

template <typename Record>
DWORD Answer(const char* name, Record* out, const Counters<Record>& counters) {
  TheNetwork().Log(name);
  if (out == nullptr) return ERROR_INVALID_PARAMETER;
  if (counters.result != NO_ERROR) return counters.result;
  *out = counters.record;
  return NO_ERROR;
}

}  // namespace
}  // namespace dev::sim

DWORD GetIpStatistics(PMIB_IPSTATS pStats) {
  return dev::sim::Answer("GetIpStatistics", pStats, dev::sim::TheNetwork().ipStatistics);
}

DWORD GetIcmpStatistics(PMIB_ICMP pStats) {
  return dev::sim::Answer("GetIcmpStatistics", pStats, dev::sim::TheNetwork().icmpStatistics);
}

DWORD GetTcpStatistics(PMIB_TCPSTATS pStats) {
  return dev::sim::Answer("GetTcpStatistics", pStats, dev::sim::TheNetwork().tcpStatistics);
}

DWORD GetUdpStatistics(PMIB_UDPSTATS pStats) {
  return dev::sim::Answer("GetUdpStatistics", pStats, dev::sim::TheNetwork().udpStatistics);
}
