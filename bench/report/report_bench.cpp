// How long one statistics report's sections take to build on the simulated
// device, and one lease-time text.
#include <benchmark/benchmark.h>

#include <vector>

#include "caltime/calendar_time.h"
#include "device/sim/net/network.h"
#include "report/report.h"

namespace {

void SetDevice(int dnsServers) {
  dev::sim::Network& net = dev::sim::TheNetwork();
  net.Reset();
  net.networkParams.hostName = "handheld";
  for (int i = 0; i < dnsServers; ++i)
    net.networkParams.dnsServers.push_back("198.18.0." + std::to_string(i % 250));
}

void BM_ReportSections(benchmark::State& state) {
  SetDevice(static_cast<int>(state.range(0)));
  std::vector<WCHAR> report(STATISTICS_REPORT_UNITS);
  for (auto _ : state) {
    // Empties the text so that both appends start over in the same buffer; otherwise each
    // iteration would add to the last one's report.
    report[0] = 0;
    AppendNetworkParams(report.data());
    AppendProtocolStatistics(report.data());
    dev::sim::TheNetwork().ClearCalls();
    benchmark::DoNotOptimize(report.data());
  }
}
BENCHMARK(BM_ReportSections)->Arg(1)->Arg(100)->Arg(1500);

void BM_LeaseTimeText(benchmark::State& state) {
  LONG count = 1000000000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatGmtTime(ToCalendarTime(&count)));
    // A day less one second, so successive texts differ in both date and time of day.
    count += 86399;
  }
}
BENCHMARK(BM_LeaseTimeText);

}  // namespace
