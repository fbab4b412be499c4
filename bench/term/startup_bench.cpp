// The panel as a user meets it, beside the tools a user would run instead,
// in one run, at 4, 64, 1024 and 4096 links in labs of the benchmark's own
// (bench/lab), eth0 holding a DHCP lease:
// - first frame: from starting Pelmora on a pseudo-terminal to its first
//   complete panel on the screen (eth0's hardware address and both lease
//   times, the buttons and the menu bar), beside `ip -br addr` and
//   `ip -4 -o addr` run to their end, and beside a bare curses frame
//   (bare_frame.cpp), the floor any full-screen curses program pays;
// - Down: from Down (or Up) in the adapter list to the next adapter's
//   fields on the screen, beside `ip -4 -o addr show dev X`;
// - Down CPU and R CPU: the processor time Pelmora spends on Down (or Up)
//   and on pressing R (the panel's refresh) while nothing changes, from
//   idle to idle again;
// - Stats: from pressing "Stats..." to the report on the screen, beside
//   `netstat -s`, `nstat -az` and `netstat -s` with resolv.conf read;
// - Pelmora's peak resident size (VmHWM) as peak_rss_kib;
// - its end: from SIGTERM, sent while the report is open, to its exit.
// After the run, a table puts each median beside its peer's as a ratio.
// PELMORA_BENCH_BINARY names another pelmora binary to measure instead;
// PELMORA_BENCH_BASELINE names one to measure as well, in the same run
// (its cases are named Baseline...; with --benchmark_repetitions and
// --benchmark_enable_random_interleaving the two take turns), and a second
// table puts the two side by side.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lab_namespaces.h"
#include "pelmora_on_pty.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLinkCounts[] = {4, 64, 1024, 4096};

// A pelmora binary measured: the one under test or the baseline.
struct Subject {
  std::string name;    // of its benchmarks: "Pelmora", "Baseline"
  std::string suffix;  // of its cases in the tables
  std::string binary;
};

const std::vector<Subject>& Subjects() {
  static const std::vector<Subject> subjects = [] {
    const char* other = std::getenv("PELMORA_BENCH_BINARY");
    std::vector<Subject> s{{"Pelmora", "", other && *other ? other : PELMORA_BINARY}};
    if (const char* baseline = std::getenv("PELMORA_BENCH_BASELINE"); baseline && *baseline)
      s.push_back({"Baseline", " (baseline)", baseline});
    return s;
  }();
  return subjects;
}

// Medians by case and link count, for the tables at the end.
std::map<std::string, std::map<int, std::vector<double>>>& Samples() {
  static std::map<std::string, std::map<int, std::vector<double>>> samples;
  return samples;
}
// Peak resident sizes by subject and link count.
std::map<std::string, std::map<int, long>>& PeakKib() {
  static std::map<std::string, std::map<int, long>> peak;
  return peak;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Record(benchmark::State& state, const std::string& name, double seconds) {
  state.SetIterationTime(seconds);
  Samples()[name][static_cast<int>(state.range(0))].push_back(seconds);
}

// Commands run to their end, one after another, timed together.
void Peer(benchmark::State& state, const std::string& name, const std::vector<std::vector<std::string>>& commands) {
  bench_lab::EnterLab(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const auto start = Clock::now();
    bool ok = true;
    for (const auto& c : commands) ok = bench_lab::RunQuietly(c) && ok;
    Record(state, name, Seconds(Clock::now() - start));
    if (!ok) return state.SkipWithError((commands[0][0] + " failed").c_str());
  }
}

// An adapter's fields are on the screen: its hardware address, and the
// lease times last of all (the rows ncurses writes last).
bool RowShows(const PelmoraOnPty& p, const std::string& label, const std::string& value) {
  for (int r = 0; r < PelmoraOnPty::kRows; ++r)
    if (const std::string row = p.Row(r); row.find(label) != std::string::npos) return row.find(value) != std::string::npos;
  return false;
}

bool ShowsAdapter(const PelmoraOnPty& p, int adapter) {
  const std::string lease = adapter == 0 ? "(GMT)" : "DHCP Disabled";
  return RowShows(p, "Adapter address", bench_lab::HardwareText(adapter)) && RowShows(p, "Lease obtained", lease) &&
         RowShows(p, "Lease expires", lease);
}

bool ShowsPanel(const PelmoraOnPty& p) {
  return ShowsAdapter(p, 0) && p.Shows("Renew") && p.Row(23).find("File") != std::string::npos;
}

bool ShowsReport(const PelmoraOnPty& p) { return p.Shows("Statistics") && p.Shows("IP Forwarding:"); }

void NotePeak(benchmark::State& state, const Subject& subject, const PelmoraOnPty& p) {
  const long kib = p.PeakResidentKib();
  long& peak = PeakKib()[subject.name][static_cast<int>(state.range(0))];
  peak = std::max(peak, kib);
  state.counters["peak_rss_kib"] = benchmark::Counter(static_cast<double>(kib));
}

// Says why, with the screen as it was.
void Failed(benchmark::State& state, const PelmoraOnPty& p, const char* why) {
  std::fprintf(stderr, "%s; the screen:\n", why);
  for (int r = 0; r < PelmoraOnPty::kRows; ++r) std::fprintf(stderr, "|%s|\n", p.Row(r).c_str());
  state.SkipWithError(why);
}

void FirstFrame(benchmark::State& state, const Subject& subject) {
  bench_lab::EnterLab(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    PelmoraOnPty pelmora(subject.binary);
    const auto start = Clock::now();
    if (!pelmora.Start()) return state.SkipWithError("Pelmora did not start");
    const bool complete = pelmora.WaitFor(ShowsPanel);
    Record(state, "first frame" + subject.suffix, Seconds(Clock::now() - start));
    if (!complete) return Failed(state, pelmora, "no complete panel within 10 s");
    NotePeak(state, subject, pelmora);
  }
}

// The floor under the first frame: a bare curses frame (bare_frame.cpp)
// from its start to its last row on the screen.
void BareFrame(benchmark::State& state) {
  bench_lab::EnterLab(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    PelmoraOnPty bare(BARE_FRAME_BINARY);
    const auto start = Clock::now();
    if (!bare.Start()) return state.SkipWithError("the bare frame did not start");
    const bool shown = bare.WaitFor([](const PelmoraOnPty& p) { return p.Row(23).find("bare frame") != std::string::npos; });
    Record(state, "bare curses frame", Seconds(Clock::now() - start));
    if (!shown) return Failed(state, bare, "no bare frame within 10 s");
  }
}

// Down to the next adapter, then Up back, each timed.
void Down(benchmark::State& state, const Subject& subject) {
  bench_lab::EnterLab(static_cast<int>(state.range(0)));
  PelmoraOnPty pelmora(subject.binary);
  if (!pelmora.Start() || !pelmora.WaitFor(ShowsPanel)) return Failed(state, pelmora, "no panel");
  int at = 0;
  for (auto _ : state) {
    const int next = at == 0 ? 1 : 0;
    const auto start = Clock::now();
    pelmora.Type(next > at ? "\033[B" : "\033[A");
    const bool shown = pelmora.WaitFor([next](const PelmoraOnPty& p) { return ShowsAdapter(p, next); });
    Record(state, "Down" + subject.suffix, Seconds(Clock::now() - start));
    if (!shown) return Failed(state, pelmora, "the next adapter was not shown");
    at = next;
  }
  NotePeak(state, subject, pelmora);
}

// The processor time of a key, from idle to idle again, for a key whose
// effect is on the screen by then.
void ProcessorTimeOfKeys(benchmark::State& state, const Subject& subject, const std::string& name, bool down) {
  using std::chrono::milliseconds;
  bench_lab::EnterLab(static_cast<int>(state.range(0)));
  PelmoraOnPty pelmora(subject.binary);
  if (!pelmora.Start() || !pelmora.WaitFor(ShowsPanel)) return Failed(state, pelmora, "no panel");
  if (!down) pelmora.Type("\t");  // to R
  int at = 0;
  for (auto _ : state) {
    const auto before = pelmora.WaitUntilIdle(milliseconds(20));
    const int next = down ? (at == 0 ? 1 : 0) : at;
    pelmora.Type(down ? (next > at ? "\033[B" : "\033[A") : "\r");
    const bool shown = pelmora.WaitFor([next](const PelmoraOnPty& p) { return ShowsAdapter(p, next); });
    const auto after = pelmora.WaitUntilIdle(milliseconds(20));
    if (!shown || !before || !after) return Failed(state, pelmora, "the adapter was not shown");
    Record(state, name + subject.suffix, Seconds(*after - *before));
    at = next;
  }
}

void DownCpu(benchmark::State& state, const Subject& subject) { ProcessorTimeOfKeys(state, subject, "Down CPU", true); }
void RefreshCpu(benchmark::State& state, const Subject& subject) { ProcessorTimeOfKeys(state, subject, "R CPU", false); }

void Stats(benchmark::State& state, const Subject& subject) {
  bench_lab::EnterLab(static_cast<int>(state.range(0)));
  PelmoraOnPty pelmora(subject.binary);
  if (!pelmora.Start() || !pelmora.WaitFor(ShowsPanel)) return Failed(state, pelmora, "no panel");
  pelmora.Type("\t\t\t\t");  // to "Stats..."
  for (auto _ : state) {
    const auto start = Clock::now();
    pelmora.Type("\r");
    const bool shown = pelmora.WaitFor(ShowsReport);
    Record(state, "Stats" + subject.suffix, Seconds(Clock::now() - start));
    if (!shown) return state.SkipWithError("no report");
    pelmora.Type("\033");
    if (!pelmora.WaitFor(ShowsPanel)) return state.SkipWithError("the report did not close");
  }
  NotePeak(state, subject, pelmora);
}

// From SIGTERM, sent while the statistics dialog is open, to the moment
// the process has gone.
void EndOnSigterm(benchmark::State& state, const Subject& subject) {
  bench_lab::EnterLab(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    PelmoraOnPty pelmora(subject.binary);
    if (!pelmora.Start() || !pelmora.WaitFor(ShowsPanel)) return Failed(state, pelmora, "no panel");
    pelmora.Type("\t\t\t\t\r");
    if (!pelmora.WaitFor(ShowsReport)) return state.SkipWithError("no statistics dialog");
    const auto start = Clock::now();
    state.SetIterationTime(Seconds(pelmora.End() - start));
  }
}

void IpBriefAddresses(benchmark::State& s) { Peer(s, "ip -br addr", {{"ip", "-br", "addr"}}); }
void IpOneLineAddresses(benchmark::State& s) { Peer(s, "ip -4 -o addr", {{"ip", "-4", "-o", "addr"}}); }
void IpAddressesOfOne(benchmark::State& s) {
  Peer(s, "ip -4 -o addr show dev X", {{"ip", "-4", "-o", "addr", "show", "dev", bench_lab::LinkName(1)}});
}
void NetstatStatistics(benchmark::State& s) { Peer(s, "netstat -s", {{"netstat", "-s"}}); }
void NstatCounters(benchmark::State& s) { Peer(s, "nstat -az", {{"nstat", "-az"}}); }
void NetstatAndResolver(benchmark::State& s) {
  Peer(s, "netstat -s + resolv.conf", {{"netstat", "-s"}, {"cat", "/etc/resolv.conf"}});
}

template <typename Fn>
benchmark::internal::Benchmark* Register(const std::string& name, Fn fn, int iterations) {
  return benchmark::RegisterBenchmark(name.c_str(), fn)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(iterations);
}

void RegisterAtEveryCount(const std::string& name, void (*fn)(benchmark::State&), int iterations) {
  auto* b = Register(name, fn, iterations);
  for (int n : kLinkCounts) b->Arg(n);
}

// A case of Pelmora's, for each subject.
void RegisterPelmora(const std::string& name, void (*fn)(benchmark::State&, const Subject&), int iterations,
                     std::vector<int> linkCounts = {std::begin(kLinkCounts), std::end(kLinkCounts)}) {
  for (const Subject& s : Subjects()) {
    auto* b = Register(s.name + name, [fn, &s](benchmark::State& state) { fn(state, s); }, iterations);
    for (int n : linkCounts) b->Arg(n);
  }
}

// The sample below which that share of them lie, in milliseconds; 0 when
// there are none.
double QuantileMs(const std::string& name, int links, double share) {
  const auto c = Samples().find(name);
  if (c == Samples().end() || !c->second.count(links)) return 0;
  std::vector<double> v = c->second.at(links);
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(share * static_cast<double>(v.size() - 1) + 0.5)] * 1000;
}

double MedianMs(const std::string& name, int links) { return QuantileMs(name, links, 0.5); }

// Each case beside its peer, with the goal it is held to.
void PrintRatios() {
  struct Row {
    const char* pelmora;
    const char* peer;
    int links;
    const char* goal;
  };
  std::vector<Row> rows;
  for (int n : kLinkCounts) {
    if (n == 4) rows.push_back({"first frame", "bare curses frame", n, "<= 1.25x"});
    rows.push_back({"first frame", "ip -br addr", n, n >= 1024 ? "<= 0.5x" : ""});
    rows.push_back({"first frame", "ip -4 -o addr", n, ""});
  }
  rows.push_back({"bare curses frame", "ip -br addr", 4, "the floor under the first frame"});
  for (int n : kLinkCounts) rows.push_back({"Down", "ip -4 -o addr show dev X", n, n == 4096 ? "<= 10 ms" : ""});
  for (int n : kLinkCounts) {
    rows.push_back({"Stats", "netstat -s", n, n == 4096 ? "<= 2x" : ""});
    rows.push_back({"Stats", "netstat -s + resolv.conf", n, n == 4 ? "<= 1.2x" : ""});
    rows.push_back({"Stats", "nstat -az", n, ""});
  }
  std::printf("\n%-17s %6s %12s  %-26s %10s %8s  %s\n", "case", "links", "Pelmora ms", "peer", "peer ms", "ratio",
              "goal");
  for (const Row& r : rows) {
    const double mine = MedianMs(r.pelmora, r.links), theirs = MedianMs(r.peer, r.links);
    if (mine == 0 || theirs == 0) continue;
    std::printf("%-17s %6d %12.2f  %-26s %10.2f %7.2fx  %s\n", r.pelmora, r.links, mine, r.peer, theirs,
                mine / theirs, r.goal);
  }
  for (const auto& [links, kib] : PeakKib()["Pelmora"])
    std::printf("peak resident size at %d links: %.1f MiB%s\n", links, kib / 1024.0,
                links == 4096 ? " (goal: <= 16 MiB)" : "");
  for (const char* c : {"Down CPU", "R CPU"})
    for (int n : kLinkCounts)
      if (const double ms = MedianMs(c, n); ms > 0)
        std::printf("%-17s %6d %12.3f  (processor time, nothing changed)%s\n", c, n, ms,
                    n == 4096 ? "  goal: <= 1 ms" : "");
}

// Each case of the binary under test beside the baseline's: the medians,
// and the tenth percentiles, which a busy machine moves less.
void PrintBaseline() {
  if (Subjects().size() < 2) return;
  std::printf("\n%-12s %6s %12s %12s %8s %12s %12s %8s\n", "case", "links", "baseline ms", "Pelmora ms", "ratio",
              "baseline p10", "Pelmora p10", "ratio");
  for (const char* c : {"first frame", "Down", "Down CPU", "R CPU", "Stats"})
    for (int n : kLinkCounts) {
      const std::string baseline = std::string(c) + Subjects()[1].suffix;
      const double before = MedianMs(baseline, n), after = MedianMs(c, n);
      const double fastBefore = QuantileMs(baseline, n, 0.1), fastAfter = QuantileMs(c, n, 0.1);
      if (before == 0 || after == 0) continue;
      std::printf("%-12s %6d %12.2f %12.2f %7.2fx %12.2f %12.2f %7.2fx\n", c, n, before, after, after / before,
                  fastBefore, fastAfter, fastAfter / fastBefore);
    }
  for (const auto& [links, kib] : PeakKib()["Pelmora"])
    if (const long before = PeakKib()["Baseline"][links]; before > 0)
      std::printf("peak resident size at %d links: %.1f MiB, baseline %.1f MiB\n", links, kib / 1024.0,
                  before / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench_lab::MakeLabs({4, 64, 1024, 4096}, true)) {
    std::fprintf(stderr, "startup_bench: needs root to make its labs\n");
    return 1;
  }
  RegisterPelmora("FirstFrame", FirstFrame, 15);
  Register("BareFrame", BareFrame, 15)->Arg(4);
  RegisterAtEveryCount("IpBriefAddresses", IpBriefAddresses, 15);
  RegisterAtEveryCount("IpOneLineAddresses", IpOneLineAddresses, 15);
  RegisterPelmora("Down", Down, 40);
  RegisterAtEveryCount("IpAddressesOfOne", IpAddressesOfOne, 40);
  RegisterPelmora("DownCpu", DownCpu, 20);
  RegisterPelmora("RefreshCpu", RefreshCpu, 20);
  RegisterPelmora("Stats", Stats, 20);
  RegisterAtEveryCount("NetstatStatistics", NetstatStatistics, 20);
  RegisterAtEveryCount("NetstatAndResolver", NetstatAndResolver, 20);
  RegisterAtEveryCount("NstatCounters", NstatCounters, 20);
  RegisterPelmora("EndOnSigterm", EndOnSigterm, 5, {4});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  PrintBaseline();
  return 0;
}
