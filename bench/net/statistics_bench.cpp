// The queries behind one statistics report (host parameters and the four
// protocol records) against the raw reads of the files they parse; the
// counts come from the mirror of the kernel's tables, which a report's
// queries keep without a dump.
#include <benchmark/benchmark.h>

#include <vector>

#include "device/net/files.h"
#include "platform/iphelper.h"

namespace {

void RawReads(benchmark::State& state) {
  // Read by each of the two host-parameter calls; the lease folders only
  // by the filling one.
  const char* params[] = {"/etc/resolv.conf", "/run/systemd/resolve/resolv.conf", "/proc/sys/net/ipv4/ip_forward"};
  const char* leases[] = {"/var/lib/dhcpcd", "/run/systemd/netif/leases", "/var/lib/dhcp", "/var/lib/dhclient"};
  // Read once by the four protocol records.
  const char* counters[] = {"/proc/net/snmp", "/proc/net/snmp",     "/proc/net/snmp",
                            "/proc/net/snmp", "/proc/net/sockstat", "/proc/net/udp"};
  for (auto _ : state) {
    for (int call = 0; call < 2; ++call)
      for (const char* f : params) benchmark::DoNotOptimize(dev::net::ReadFile(f));
    for (const char* d : leases) benchmark::DoNotOptimize(dev::net::ListDirectory(d));
    for (const char* f : counters) benchmark::DoNotOptimize(dev::net::ReadFile(f));
  }
}

void ReportQueries(benchmark::State& state) {
  for (auto _ : state) {
    ULONG size = 0;
    GetNetworkParams(nullptr, &size);
    std::vector<unsigned char> params(size);
    GetNetworkParams(reinterpret_cast<PFIXED_INFO>(params.data()), &size);
    MIB_IPSTATS ip;
    MIB_ICMP icmp;
    MIB_TCPSTATS tcp;
    MIB_UDPSTATS udp;
    if (GetIpStatistics(&ip) || GetIcmpStatistics(&icmp) || GetTcpStatistics(&tcp) || GetUdpStatistics(&udp))
      state.SkipWithError("a statistics query failed");
    benchmark::DoNotOptimize(params.data());
  }
}

BENCHMARK(RawReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReportQueries)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
