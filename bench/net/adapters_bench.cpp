// GetAdaptersInfo against the raw netlink dumps it needs, on 64, 1024 and
// 4096 links in namespaces of the benchmark's own. Items are adapters, so
// the per-adapter cost reads straight off the report.
#include <benchmark/benchmark.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstdio>
#include <vector>

#include "device/net/netlink_dump.h"
#include "lab_namespaces.h"
#include "platform/iphelper.h"
#include "raw_dump.h"

namespace {

using bench_net::RawDump;

// Runs the link, address and two route dumps in turn; the || chain stops at the first that fails.
// Counting links rather than dumps as items makes the rate comparable with the two queries below.
void RawDumps(benchmark::State& state) {
  bench_lab::EnterLab(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!RawDump(dev::net::LinkDumpRequest) || !RawDump(dev::net::AddressDumpRequest) ||
        !RawDump(dev::net::RouteDumpRequest) || !RawDump(dev::net::Route6DumpRequest))
      state.SkipWithError("dump failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void SizeQuery(benchmark::State& state) {
  bench_lab::EnterLab(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Starts from zero each time because the call writes the needed length back. With no buffer,
    // ERROR_BUFFER_OVERFLOW is the expected answer, not a failure.
    ULONG size = 0;
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW) state.SkipWithError("size query failed");
    benchmark::DoNotOptimize(size);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void FillingQuery(benchmark::State& state) {
  bench_lab::EnterLab(static_cast<int>(state.range(0)));
  ULONG size = 0;
  GetAdaptersInfo(nullptr, &size);
  // The size is asked for once, outside the timed loop, and doubled to leave room if the list
  // grows.
  std::vector<unsigned char> buffer(size * 2);
  for (auto _ : state) {
    // Set back to the full capacity each time, so a length written by the previous call does not
    // shrink the room offered to the next.
    ULONG have = static_cast<ULONG>(buffer.size());
    if (GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &have) != NO_ERROR)
      state.SkipWithError("filling query failed");
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(RawDumps)->Arg(64)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(SizeQuery)->Arg(64)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(FillingQuery)->Arg(64)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the benchmarks run, since each enters a lab by its link count; the counts
  // here must cover every Arg registered above.
  if (!bench_lab::MakeLabs({64, 1024, 4096}, false)) {
    std::fprintf(stderr, "adapters_bench: needs root to make its network namespaces\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
