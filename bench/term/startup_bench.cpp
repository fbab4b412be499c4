// Start-up: from starting Pelmora on a pseudo-terminal to the moment its
// panel's first complete frame has been written, beside `ip -br addr` and
// `netstat -s` run to their end on the same machine. Pelmora's peak
// resident size by then (VmHWM) is reported as peak_rss_kib. Everything
// runs in a network
// namespace of its own with a veth pair on 198.18.0.0/15, so every program
// reads the same small set of interfaces.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The panel's frame is complete once the menu bar (in the main window's
// first frame) and the panel's last button, the rightmost of its lowest
// row, have been written: ncurses writes a frame's changes row by row.
constexpr char kMenuBar[] = "File";
constexpr char kLastButton[] = "Renew";

bool RunQuietly(std::vector<std::string> argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t child = 0;
  int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Moves this process into a network namespace of its own, with a veth
// pair; what the benchmarks start inherits it.
bool PrivateNetwork() {
  static const bool ready = [] {
    if (::unshare(CLONE_NEWNET) != 0) return false;
    const std::vector<std::vector<std::string>> steps = {
        {"ip", "link", "set", "lo", "up"},
        {"ip", "link", "add", "pb0", "type", "veth", "peer", "name", "pb1"},
        {"ip", "address", "add", "198.18.6.1/24", "dev", "pb0"},
        {"ip", "address", "add", "198.18.6.2/24", "dev", "pb1"},
        {"ip", "link", "set", "pb0", "up"},
        {"ip", "link", "set", "pb1", "up"},
    };
    for (const auto& step : steps)
      if (!RunQuietly(step)) return false;
    return true;
  }();
  return ready;
}

// The peak resident size of a live process in KiB (its VmHWM), or -1.
// (A child's rusage would count the pages it shared with this process
// before its exec.)
long PeakResidentKib(pid_t pid) {
  std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!status) return -1;
  long kib = -1;
  char line[256];
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  std::fclose(status);
  return kib;
}

// Runs a command to its end, timed.
void CommandToItsEnd(benchmark::State& state, const std::vector<std::string>& argv) {
  if (!PrivateNetwork()) return state.SkipWithError("no network namespace (needs root)");
  for (auto _ : state) {
    auto start = Clock::now();
    bool ok = RunQuietly(argv);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!ok) return state.SkipWithError((argv[0] + " failed").c_str());
  }
}

// Starts Pelmora on a new 80 x 24 pseudo-terminal; the clock stops when the
// panel's first complete frame has been written. Then its
// peak resident size is read and it is ended (SIGTERM, a normal end).
void PelmoraFirstFrame(benchmark::State& state) {
  if (!PrivateNetwork()) return state.SkipWithError("no network namespace (needs root)");
  char runtime[] = "/tmp/pelmora-bench-XXXXXX";
  if (!::mkdtemp(runtime)) return state.SkipWithError("no run-time directory");
  std::string xdg = std::string("XDG_RUNTIME_DIR=") + runtime;
  long peak = 0;
  std::vector<std::string> environment = {xdg, "TERM=xterm-256color"};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TERM=", 5) != 0 && std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
      environment.push_back(*e);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (auto _ : state) {
    winsize size{24, 80, 0, 0};
    int master = -1, slave = -1;
    char terminal[64];
    if (::openpty(&master, &slave, terminal, nullptr, &size) != 0)
      return state.SkipWithError("openpty failed");
    ::close(slave);
    // Started the way ip and netstat are (posix_spawn), in a session of its
    // own whose controlling terminal is the new one.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    char* argv[] = {const_cast<char*>(PELMORA_BINARY), nullptr};
    pid_t child = 0;
    auto start = Clock::now();
    int spawned = posix_spawn(&child, PELMORA_BINARY, &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return state.SkipWithError("posix_spawn failed");
    std::string output;
    bool complete = false;
    while (!complete) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 5000) != 1) break;
      char buffer[8192];
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      output.append(buffer, static_cast<size_t>(n));
      complete = output.find(kMenuBar) != std::string::npos &&
                 output.find(kLastButton) != std::string::npos;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    peak = std::max(peak, PeakResidentKib(child));
    ::kill(child, SIGTERM);
    // Drain until it has gone, so that its terminal never blocks its end.
    for (char buffer[4096]; ::read(master, buffer, sizeof buffer) > 0;) {
    }
    ::waitpid(child, nullptr, 0);
    ::close(master);
    if (!complete) return state.SkipWithError("no complete panel frame within 5 s");
  }
  ::rmdir((std::string(runtime) + "/pelmora").c_str());
  ::rmdir(runtime);
  state.counters["peak_rss_kib"] = benchmark::Counter(static_cast<double>(peak));
}

void IpBriefAddresses(benchmark::State& state) { CommandToItsEnd(state, {"ip", "-br", "addr"}); }
void NetstatStatistics(benchmark::State& state) { CommandToItsEnd(state, {"netstat", "-s"}); }

BENCHMARK(PelmoraFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(IpBriefAddresses)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(NetstatStatistics)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
