// Start-up: from starting Pelmora on a pseudo-terminal to the moment its
// panel's first complete frame has been written, beside `ip -br addr` and
// `netstat -s` run to their end on the same machine; Pelmora's peak
// resident size by then (VmHWM) is reported as peak_rss_kib. And its end:
// from SIGTERM to its exit. Everything runs in a network namespace of its
// own with a veth pair on 198.18.0.0/15, so every program reads the same
// small set of interfaces.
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

// Pelmora on a new 80 x 24 pseudo-terminal, started the way ip and netstat
// are (posix_spawn), in a session of its own whose controlling terminal is
// the new one, with a run-time directory (and so an instance registry) of
// its own. What can be made before the start is made by the constructor.
class PelmoraOnPty {
 public:
  PelmoraOnPty() {
    if (!::mkdtemp(runtime_)) return;
    environment_ = {std::string("XDG_RUNTIME_DIR=") + runtime_, "TERM=xterm-256color"};
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "TERM=", 5) != 0 && std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
        environment_.push_back(*e);

    for (std::string& e : environment_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
    winsize size{24, 80, 0, 0};
    int slave = -1;
    if (::openpty(&master_, &slave, terminal_, nullptr, &size) != 0) master_ = -1;
    ::close(slave);
    // Pelmora gets the terminal's other end only: holding this one too
    // would keep the terminal alive after the harness.
    if (master_ >= 0) ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  }

  // Starts it; false when it could not be.
  bool Start() {
    if (master_ < 0) return false;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal_, O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    char* argv[] = {const_cast<char*>(PELMORA_BINARY), nullptr};
    if (posix_spawn(&child_, PELMORA_BINARY, &actions, &attributes, argv, envp_.data()) != 0)
      child_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return child_ > 0;
  }

  ~PelmoraOnPty() {
    End();
    if (master_ >= 0) ::close(master_);
    ::rmdir((std::string(runtime_) + "/pelmora").c_str());
    ::rmdir(runtime_);
  }

  // Reads what it writes until all the texts have been written; false when
  // that takes more than 5 s.
  bool WaitFor(std::initializer_list<const char*> texts) {
    auto written = [&] {
      for (const char* t : texts)
        if (output_.find(t) == std::string::npos) return false;
      return true;
    };
    while (!written()) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 5000) != 1) return false;
      char buffer[8192];
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  void Type(const std::string& keys) {
    output_.clear();
    [[maybe_unused]] ssize_t ignored = ::write(master_, keys.data(), keys.size());
  }

  long PeakResidentKib() const { return ::PeakResidentKib(child_); }

  // Ends it with SIGTERM, reading its terminal meanwhile so that a full
  // terminal never holds up its end; when it had gone.
  Clock::time_point End() {
    if (child_ <= 0) return Clock::now();
    ::kill(child_, SIGTERM);
    for (char buffer[4096]; ::read(master_, buffer, sizeof buffer) > 0;) {
    }
    ::waitpid(child_, nullptr, 0);
    child_ = 0;
    return Clock::now();
  }

 private:
  char runtime_[32] = "/tmp/pelmora-bench-XXXXXX";
  std::vector<std::string> environment_;
  std::vector<char*> envp_;
  char terminal_[64] = {};
  int master_ = -1;
  pid_t child_ = 0;
  std::string output_;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The clock stops when the panel's first complete frame has been written;
// then its peak resident size so far is read.
void PelmoraFirstFrame(benchmark::State& state) {
  if (!PrivateNetwork()) return state.SkipWithError("no network namespace (needs root)");
  long peak = 0;
  for (auto _ : state) {
    PelmoraOnPty pelmora;
    auto start = Clock::now();
    if (!pelmora.Start()) return state.SkipWithError("Pelmora did not start");
    bool complete = pelmora.WaitFor({kMenuBar, kLastButton});
    state.SetIterationTime(Seconds(Clock::now() - start));
    if (!complete) return state.SkipWithError("no complete panel frame within 5 s");
    peak = std::max(peak, pelmora.PeakResidentKib());
  }
  state.counters["peak_rss_kib"] = benchmark::Counter(static_cast<double>(peak));
}

// From SIGTERM, sent while the statistics dialog is open, to the moment
// the process has gone (goal: within 100 ms).
void PelmoraEndOnSigterm(benchmark::State& state) {
  if (!PrivateNetwork()) return state.SkipWithError("no network namespace (needs root)");
  for (auto _ : state) {
    PelmoraOnPty pelmora;
    if (!pelmora.Start() || !pelmora.WaitFor({kMenuBar, kLastButton}))
      return state.SkipWithError("no panel");
    pelmora.Type("\t\t\t\t\r");  // Tab to "Stats...", Enter
    if (!pelmora.WaitFor({"Statistics"})) return state.SkipWithError("no statistics dialog");
    auto start = Clock::now();
    state.SetIterationTime(Seconds(pelmora.End() - start));
  }
}

void IpBriefAddresses(benchmark::State& state) { CommandToItsEnd(state, {"ip", "-br", "addr"}); }
void NetstatStatistics(benchmark::State& state) { CommandToItsEnd(state, {"netstat", "-s"}); }

BENCHMARK(PelmoraFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PelmoraEndOnSigterm)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(IpBriefAddresses)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(NetstatStatistics)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
