// The start-up's no-screen modes beside the tools a script would run
// instead, in one run at 4 and 4096 links in labs of the benchmark's own
// (bench/lab), eth0 holding a DHCP lease: `pelmora --metrics` beside
// `ip -j addr` (the addresses alone), `pelmora --report` beside
// `netstat -s` (the counters alone), each from its start to its end, its
// output on /dev/null. After the run, a table puts each median beside the
// peer's as a ratio, with its goal, and `pelmora --version`'s, the floor of
// a start and end of the binary.
// PELMORA_BENCH_BINARY names another pelmora binary to measure instead.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lab_namespaces.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLinkCounts[] = {4, 4096};

// Seconds of each run by command and link count.
std::map<std::string, std::map<int, std::vector<double>>>& Samples() {
  static std::map<std::string, std::map<int, std::vector<double>>> samples;
  return samples;
}

std::string Pelmora() {
  const char* other = std::getenv("PELMORA_BENCH_BINARY");
  return other && *other ? other : PELMORA_BINARY;
}

// One command run to its end at each iteration, timed.
void Run(benchmark::State& state, const std::string& name, const std::vector<std::string>& command) {
  const int links = static_cast<int>(state.range(0));
  bench_lab::EnterLab(links);
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool ok = bench_lab::RunQuietly(command);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    Samples()[name][links].push_back(seconds);
    if (!ok) return state.SkipWithError((name + " failed").c_str());
  }
}

double MedianMs(const std::string& name, int links) {
  std::vector<double> v = Samples()[name][links];
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2] * 1000;
}

void PrintRatios() {
  struct Row {
    const char* pelmora;
    const char* peer;
    const char* goal;
  };
  const Row rows[] = {{"pelmora --metrics", "ip -j addr", "<= 1x"},
                      {"pelmora --report", "netstat -s", ""},
                      {"pelmora --version", "ip -j addr", "the floor"}};
  std::printf("\n%-18s %6s %12s  %-12s %10s %8s  %s\n", "case", "links", "Pelmora ms", "peer", "peer ms", "ratio",
              "goal");
  for (int n : kLinkCounts)
    for (const Row& r : rows) {
      const double mine = MedianMs(r.pelmora, n), theirs = MedianMs(r.peer, n);
      if (mine == 0 || theirs == 0) continue;
      std::printf("%-18s %6d %12.2f  %-12s %10.2f %7.2fx  %s\n", r.pelmora, n, mine, r.peer, theirs, mine / theirs,
                  r.goal);
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench_lab::MakeLabs({4, 4096}, true)) {
    std::fprintf(stderr, "metrics_bench: needs root to make its labs\n");
    return 1;
  }
  for (int n : kLinkCounts) {
    const int iterations = n < 1000 ? 200 : 40;
    const auto timed = [&](const char* name, void (*fn)(benchmark::State&)) {
      benchmark::RegisterBenchmark(name, fn)->Arg(n)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(
          iterations);
    };
    timed("PelmoraMetrics", [](benchmark::State& s) { Run(s, "pelmora --metrics", {Pelmora(), "--metrics"}); });
    timed("IpJsonAddr", [](benchmark::State& s) { Run(s, "ip -j addr", {"ip", "-j", "addr"}); });
    timed("PelmoraReport", [](benchmark::State& s) { Run(s, "pelmora --report", {Pelmora(), "--report"}); });
    timed("NetstatStatistics", [](benchmark::State& s) { Run(s, "netstat -s", {"netstat", "-s"}); });
    timed("PelmoraVersion", [](benchmark::State& s) { Run(s, "pelmora --version", {Pelmora(), "--version"}); });
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  return 0;
}
