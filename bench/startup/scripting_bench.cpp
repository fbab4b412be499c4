// The scripting path beside the tools a script would run instead, in one
// run, at 4, 64, 1024 and 4096 links in labs of the benchmark's own
// (bench/lab), eth0 holding a DHCP lease. Each command runs from its start
// to its end, its output read from a pipe as a script reads it:
// - pelmora --print beside `ip -br addr`, --print IFACE beside
//   `ip -br addr show dev IFACE`;
// - --json beside `ip -j addr`, with the peak resident size of both (in
//   one more run each, untimed);
// - --metrics beside `ip -j addr`;
// - --report beside `netstat -s` and `nstat -az`;
// - pelmora --version, the floor of any start and end of the binary;
// - and each pelmora run's end: from its last write to its exit.
// After the run, a table puts each median beside its peer's as a ratio,
// with the goal it is held to. PELMORA_BENCH_BINARY names another pelmora
// binary to measure instead. With --benchmark_repetitions and
// --benchmark_enable_random_interleaving the cases take turns, which a
// busy machine disturbs less.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lab_namespaces.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLinkCounts[] = {4, 64, 1024, 4096};

std::string Pelmora() {
  const char* other = std::getenv("PELMORA_BENCH_BINARY");
  return other && *other ? other : PELMORA_BINARY;
}

// One run of a command: how long from its start to its end, and how long
// it took to end after its last write.
struct Run {
  bool ok = false;
  double seconds = 0;
  double endSeconds = 0;
};

Run RunOnce(const std::vector<std::string>& argv) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t child = 0;
  const auto start = Clock::now();
  const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  Run run;
  if (spawned != 0) {
    close(out[0]);
    return run;
  }
  // The end of the output comes when the process has gone (or closed it):
  // the last read that brought bytes is its last write.
  auto lastWrite = start;
  char buffer[65536];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;)
    if (n > 0) lastWrite = Clock::now();
  close(out[0]);
  int status = 0;
  const bool reaped = waitpid(child, &status, 0) == child;
  const auto end = Clock::now();
  run.ok = reaped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.seconds = std::chrono::duration<double>(end - start).count();
  run.endSeconds = std::chrono::duration<double>(end - lastWrite).count();
  return run;
}

double HighWaterKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6));
  return 0;
}

// The peak resident size of a run, read at its exit: the size the kernel
// keeps for a child counts from the process that spawned it, larger than a
// small command.
double PeakKib(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(null, fd);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    raise(SIGSTOP);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return 0;
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
  ptrace(PTRACE_CONT, child, nullptr, nullptr);
  double peak = 0;
  while (waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
    const bool exiting = status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8));
    if (exiting) peak = HighWaterKib(child);
    // The trap after the exec is the tracer's; any other signal the child's.
    const int signal = exiting || WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
    ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
  }
  return peak;
}

struct Samples {
  std::vector<double> seconds, peakKib, endSeconds;
};

// By case and link count, for the tables at the end.
std::map<std::string, std::map<int, Samples>>& All() {
  static std::map<std::string, std::map<int, Samples>> all;
  return all;
}

void Measure(benchmark::State& state, const std::string& name, const std::vector<std::string>& command) {
  const int links = static_cast<int>(state.range(0));
  bench_lab::EnterLab(links);
  Samples& s = All()[name][links];
  for (auto _ : state) {
    const Run run = RunOnce(command);
    state.SetIterationTime(run.seconds);
    if (!run.ok) return state.SkipWithError((name + " failed").c_str());
    s.seconds.push_back(run.seconds);
    s.endSeconds.push_back(run.endSeconds);
  }
  s.peakKib.push_back(PeakKib(command));
  state.counters["peak_rss_kib"] = benchmark::Counter(s.peakKib.back());
}

struct Case {
  const char* name;
  std::vector<std::string> (*command)();
};

std::vector<std::string> WithPelmora(std::vector<std::string> options) {
  options.insert(options.begin(), Pelmora());
  return options;
}

// PELMORA_BENCH_BASELINE names a pelmora binary measured beside the one
// under test in the same run; its cases are named "baseline --...".
std::string Baseline() {
  const char* b = std::getenv("PELMORA_BENCH_BASELINE");
  return b && *b ? b : "";
}

std::vector<std::string> WithBaseline(std::vector<std::string> options) {
  options.insert(options.begin(), Baseline());
  return options;
}

const Case kCases[] = {
    {"pelmora --print", [] { return WithPelmora({"--print"}); }},
    {"ip -br addr", [] { return std::vector<std::string>{"ip", "-br", "addr"}; }},
    {"pelmora --print IFACE", [] { return WithPelmora({"--print", bench_lab::LinkName(1)}); }},
    {"ip -br addr show dev IFACE",
     [] { return std::vector<std::string>{"ip", "-br", "addr", "show", "dev", bench_lab::LinkName(1)}; }},
    {"pelmora --json", [] { return WithPelmora({"--json"}); }},
    {"ip -j addr", [] { return std::vector<std::string>{"ip", "-j", "addr"}; }},
    {"pelmora --metrics", [] { return WithPelmora({"--metrics"}); }},
    {"pelmora --report", [] { return WithPelmora({"--report"}); }},
    {"netstat -s", [] { return std::vector<std::string>{"netstat", "-s"}; }},
    {"nstat -az", [] { return std::vector<std::string>{"nstat", "-az"}; }},
    {"pelmora --version", [] { return WithPelmora({"--version"}); }},
};

const Case kBaselineCases[] = {
    {"baseline --print", [] { return WithBaseline({"--print"}); }},
    {"baseline --json", [] { return WithBaseline({"--json"}); }},
    {"baseline --report", [] { return WithBaseline({"--report"}); }},
    {"baseline --version", [] { return WithBaseline({"--version"}); }},
};

double Quantile(std::vector<double> v, double share) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(share * static_cast<double>(v.size() - 1) + 0.5)];
}

const Samples* Find(const std::string& name, int links) {
  const auto c = All().find(name);
  if (c == All().end() || !c->second.count(links)) return nullptr;
  return &c->second.at(links);
}

void PrintRatios() {
  struct Row {
    const char* pelmora;
    const char* peer;
    const char* goal;
  };
  const Row rows[] = {
      {"pelmora --print", "ip -br addr", "<= 1x"},
      {"pelmora --print IFACE", "ip -br addr show dev IFACE", "<= 2x"},
      {"pelmora --json", "ip -j addr", "<= 1x"},
      {"pelmora --metrics", "ip -j addr", "<= 1x"},
      {"pelmora --report", "netstat -s", "<= 1.5x"},
      {"pelmora --report", "nstat -az", ""},
      {"pelmora --version", "ip -br addr", "the floor"},
  };
  std::printf("\n%-22s %6s %11s  %-27s %9s %8s  %s\n", "case", "links", "Pelmora ms", "peer", "peer ms", "ratio",
              "goal");
  for (const Row& r : rows)
    for (int n : kLinkCounts) {
      const Samples *mine = Find(r.pelmora, n), *theirs = Find(r.peer, n);
      if (!mine || !theirs || mine->seconds.empty() || theirs->seconds.empty()) continue;
      const double a = Quantile(mine->seconds, 0.5) * 1000, b = Quantile(theirs->seconds, 0.5) * 1000;
      std::printf("%-22s %6d %11.2f  %-27s %9.2f %7.2fx  %s\n", r.pelmora, n, a, r.peer, b, a / b, r.goal);
    }
  std::printf("\n%-22s %6s %11s  %-27s %9s %8s  %s\n", "peak resident size", "links", "Pelmora MiB", "peer",
              "peer MiB", "ratio", "goal");
  for (int n : kLinkCounts) {
    const Samples *mine = Find("pelmora --json", n), *theirs = Find("ip -j addr", n);
    if (!mine || !theirs || mine->peakKib.empty() || theirs->peakKib.empty()) continue;
    const double a = Quantile(mine->peakKib, 0.5) / 1024, b = Quantile(theirs->peakKib, 0.5) / 1024;
    std::printf("%-22s %6d %11.2f  %-27s %9.2f %7.2fx  %s\n", "pelmora --json", n, a, "ip -j addr", b, a / b,
                "<= 1.2x");
  }
  std::printf("\n%-22s %6s %14s %14s  %s\n", "end after last write", "links", "median ms", "p90 ms", "goal");
  for (const Case& c : kCases) {
    if (std::string(c.name).rfind("pelmora ", 0) != 0) continue;
    for (int n : kLinkCounts)
      if (const Samples* s = Find(c.name, n); s && !s->endSeconds.empty())
        std::printf("%-22s %6d %14.3f %14.3f  %s\n", c.name, n, Quantile(s->endSeconds, 0.5) * 1000,
                    Quantile(s->endSeconds, 0.9) * 1000, "<= 1 ms");
  }
  if (Baseline().empty()) return;
  std::printf("\n%-18s %6s %12s %12s %8s %12s %12s %8s\n", "case", "links", "baseline ms", "Pelmora ms", "ratio",
              "baseline p10", "Pelmora p10", "ratio");
  for (const char* c : {"--version", "--print", "--json", "--report"})
    for (int n : kLinkCounts) {
      const Samples *before = Find(std::string("baseline ") + c, n), *after = Find(std::string("pelmora ") + c, n);
      if (!before || !after || before->seconds.empty() || after->seconds.empty()) continue;
      const double b = Quantile(before->seconds, 0.5) * 1000, a = Quantile(after->seconds, 0.5) * 1000;
      const double fb = Quantile(before->seconds, 0.1) * 1000, fa = Quantile(after->seconds, 0.1) * 1000;
      std::printf("pelmora %-10s %6d %12.3f %12.3f %7.2fx %12.3f %12.3f %7.2fx\n", c, n, b, a, a / b, fb, fa, fa / fb);
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench_lab::MakeLabs({4, 64, 1024, 4096}, true)) {
    std::fprintf(stderr, "scripting_bench: needs root to make its labs\n");
    return 1;
  }
  std::vector<Case> cases(std::begin(kCases), std::end(kCases));
  if (!Baseline().empty()) cases.insert(cases.end(), std::begin(kBaselineCases), std::end(kBaselineCases));
  for (int n : kLinkCounts)
    for (const Case& c : cases) {
      // The quadratic --print at thousands of links takes a second a run.
      const int iterations = n >= 4096 ? 5 : n >= 1024 ? 15 : 50;
      benchmark::RegisterBenchmark(c.name, [c](benchmark::State& state) { Measure(state, c.name, c.command()); })
          ->Arg(n)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(iterations);
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  return 0;
}
