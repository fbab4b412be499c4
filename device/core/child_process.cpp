// posix_spawn, and pidfd_open on the child it started: the child stays our
// unreaped child until waitid, so its pid, and with it its group's id,
// cannot pass to another process meanwhile. Every start holds signals back
// until the child is recorded (device/core/child_groups.h), so that an
// ending signal never misses one. A child left running when the user stops
// waiting is reaped by a thread of its own, as the resolver is asked in
// one (device/net/host_lookup.cpp): nothing else waits for it.
#include "device/core/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <thread>

#include "device/core/busy.h"
#include "device/core/child_groups.h"
#include "device/core/signals_held.h"
#include "device/core/trace.h"
#include "device/core/unique_fd.h"
#include "device/core/wait.h"

extern char** environ;

namespace dev::core {
namespace {

using namespace std::chrono_literals;

// Between SIGTERM and SIGKILL when a child's group is ended.
constexpr auto kGrace = 200ms;
// A detached start's middle child only starts the program and ends.
constexpr auto kMiddleLimit = 5s;

// Debian 12's <sys/pidfd.h> declares pidfd_open without C linkage.
int PidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Pointers to the texts for an exec, ending with a null.
std::vector<char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& t : texts) pointers.push_back(const_cast<char*>(t.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// The program's path and the argument and environment vectors for its
// exec, made before the start: after a fork, nothing is allocated.
struct Exec {
  std::string path;
  std::vector<char*> argv;
  std::vector<char*> envp;  // empty: this process's own
  char* const* environment() const { return envp.empty() ? environ : envp.data(); }
};

std::optional<Exec> Prepare(const ChildPlan& plan) {
  std::optional<std::string> path = plan.arguments.empty() ? std::nullopt : FindProgram(plan.arguments.front());
  if (!path) return std::nullopt;
  return Exec{*path, Pointers(plan.arguments), plan.environment ? Pointers(*plan.environment) : std::vector<char*>{}};
}

enum class Grouping { kGroupOfItsOwn, kOursAsItIs };

// What every start shares, made before the start: streams, signals, group.
class SpawnSettings {
 public:
  // Standard output (and, with errorsFd, standard error) to the
  // descriptor, or to /dev/null where it is negative.
  SpawnSettings(int outputFd, int errorsFd, Grouping grouping) {
    posix_spawnattr_init(&attributes_);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (grouping == Grouping::kGroupOfItsOwn) {
      flags |= POSIX_SPAWN_SETPGROUP;
      posix_spawnattr_setpgroup(&attributes_, 0);
    }
    posix_spawnattr_setflags(&attributes_, flags);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);

    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (outputFd >= 0)
      posix_spawn_file_actions_adddup2(&actions_, outputFd, STDOUT_FILENO);
    else
      posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errorsFd >= 0)
      posix_spawn_file_actions_adddup2(&actions_, errorsFd, STDERR_FILENO);
    else
      posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  // The child's pid, or 0 when the program could not be started.
  pid_t Spawn(const Exec& exec) const {
    pid_t pid = 0;
    return ::posix_spawn(&pid, exec.path.c_str(), &actions_, &attributes_, exec.argv.data(), exec.environment()) == 0
               ? pid
               : 0;
  }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

// Reads what the output pipe holds now, keeping up to limit bytes in all;
// false once the pipe has closed.
bool TakeOutput(int fd, size_t limit, std::string& output) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return false;
    if (got < 0) return errno == EAGAIN || errno == EINTR;
    output.append(buffer, std::min(static_cast<size_t>(got), limit - std::min(limit, output.size())));
  }
}

// A child that leads a group of its own, from its start to its reaping.
// One that goes unreaped has its group ended and is reaped then.
class Child {
 public:
  // Takes on a child just started (with signals still held), or none.
  explicit Child(pid_t pid) : pid_(pid) {
    if (pid_ <= 0) return;
    pidfd_.Reset(PidfdOpen(pid_));
    if (pidfd_ && child_groups::Remember(pid_, pidfd_.get())) return;
    // Not one we could wait for or end at a signal: gone at once.
    ::kill(-pid_, SIGKILL);
    int ignored = 0;
    while (::waitpid(pid_, &ignored, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
  }
  ~Child() {
    if (pid_ <= 0) return;
    EndGroup();
    Reap();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool running() const { return pid_ > 0; }
  int pidfd() const { return pidfd_.get(); }

  // SIGTERM to the group, the grace for its leader to end, then SIGKILL to
  // whatever is left (the unreaped leader keeps the group's id ours).
  void EndGroup() {
    ::kill(-pid_, SIGTERM);
    pollfd leader{pidfd_.get(), POLLIN, 0};
    WaitReady({&leader, 1}, WaitClock::now() + kGrace);
    ::kill(-pid_, SIGKILL);
  }

  // Waits for the leader's end and takes its status.
  siginfo_t Reap() {
    {
      SignalsHeld held;
      child_groups::Forget(pid_);
    }
    siginfo_t info{};
    while (::waitid(P_PIDFD, static_cast<id_t>(pidfd_.get()), &info, WEXITED) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    return info;
  }

  // Leaves it running, no more of ours to end at a time-out or an ending
  // signal: a thread takes what it still writes to output (so that it is
  // never stopped by a closed pipe) and reaps it once it ends.
  void LeaveRunning(UniqueFd output) {
    SignalsHeld held;  // the thread takes no signal, as the program's handlers run where it does
    try {
      std::thread([pidfd = pidfd_.get(), out = output.get()] {
        const UniqueFd ownPidfd(pidfd), ownOutput(out);
        pollfd waits[] = {{pidfd, POLLIN, 0}, {out, POLLIN, 0}};
        std::string ignored;
        while (waits[0].revents == 0)
          if (::poll(waits, 2, -1) > 0 && waits[1].revents && !TakeOutput(out, 0, ignored)) waits[1].fd = -1;
        siginfo_t info{};
        while (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED) < 0 && errno == EINTR) {
        }
      }).detach();
    } catch (const std::system_error& e) {
      // Not one that could be left: ended as at a time-out.
      Trace("child ", pid_, ": no thread to reap it in (", e.what(), "): its group is ended");
      return;
    }
    // The thread owns both now. Signals stay held until the child is
    // forgotten, so no handler ends a group the thread may have reaped.
    pidfd_.Release();
    output.Release();
    child_groups::Forget(pid_);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  UniqueFd pidfd_;
};

Woken WaitFor(const ChildPlan& plan, std::span<pollfd> waits, WaitClock::time_point deadline) {
  if (plan.userMayStopWaiting) return WaitReadyUnlessStopped(waits, deadline);
  return WaitReady(waits, deadline) ? Woken::kReady : Woken::kPassed;
}

// Starts a child with signals held until it is recorded; start gives its
// pid (0 or less: none).
template <typename StartIt>
Child StartHeld(StartIt start) {
  SignalsHeld held;
  return Child(start());
}

}  // namespace

std::optional<std::string> FindProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (IsExecutableFile(name)) return name;
    return std::nullopt;
  }
  const char* pathVariable = std::getenv("PATH");
  std::string_view path = pathVariable != nullptr ? pathVariable : "/bin:/usr/bin";
  while (true) {
    std::size_t colon = path.find(':');
    std::string_view dir = path.substr(0, colon);
    std::string candidate = dir.empty() ? name : std::string(dir) + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    path.remove_prefix(colon + 1);
  }
}

ChildOutcome RunChild(const ChildPlan& plan, std::chrono::milliseconds limit) {
  // One busy call for the whole run, however often its output wakes it.
  busy::Call call;
  ChildOutcome outcome;
  const auto deadline = WaitClock::now() + limit;
  const std::optional<Exec> exec = Prepare(plan);
  if (!exec) return outcome;
  UniqueFd readEnd, writeEnd;
  if (plan.outputLimit > 0) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return outcome;
    readEnd.Reset(ends[0]);
    writeEnd.Reset(ends[1]);
    ::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK);
  }
  const SpawnSettings settings(writeEnd.get(), plan.errorsWithOutput ? writeEnd.get() : -1, Grouping::kGroupOfItsOwn);
  Child child = StartHeld([&] { return settings.Spawn(*exec); });
  writeEnd.Reset();
  if (!child.running()) return outcome;

  pollfd waits[] = {{child.pidfd(), POLLIN, 0}, {readEnd.get(), POLLIN, 0}};
  bool ended = false;
  Woken woken = Woken::kReady;
  while (!ended && (woken = WaitFor(plan, waits, deadline)) == Woken::kReady) {
    if (waits[1].revents && !TakeOutput(readEnd.get(), plan.outputLimit, outcome.output)) waits[1].fd = -1;
    ended = waits[0].revents != 0;
  }
  if (woken == Woken::kStopped) {
    child.LeaveRunning(std::move(readEnd));
    outcome.end = ChildOutcome::End::kStopped;
    return outcome;
  }
  if (!ended) {
    child.EndGroup();
    child.Reap();
    outcome.end = ChildOutcome::End::kTimedOut;
    return outcome;
  }
  // What it wrote just before it ended is in the pipe still; what others
  // of its group write later is not waited for.
  if (waits[1].fd >= 0) TakeOutput(readEnd.get(), plan.outputLimit, outcome.output);
  const siginfo_t info = child.Reap();
  outcome.end = info.si_code == CLD_EXITED ? ChildOutcome::End::kExited : ChildOutcome::End::kSignalled;
  if (info.si_code == CLD_EXITED) outcome.exitCode = info.si_status;
  return outcome;
}

bool StartDetached(const ChildPlan& plan) {
  const std::optional<Exec> exec = Prepare(plan);
  if (!exec) return false;
  const SpawnSettings settings(-1, -1, Grouping::kOursAsItIs);
  // The middle child leads a new session, starts the program in it and
  // ends, so the program is adopted by init; its exit status says whether
  // the program could be started.
  Child child = StartHeld([&] {
    const pid_t middle = ::fork();
    if (middle == 0) {
      ::setsid();
      ::_exit(settings.Spawn(*exec) > 0 ? 0 : 1);
    }
    return middle;
  });
  if (!child.running()) return false;
  pollfd ended{child.pidfd(), POLLIN, 0};
  if (!WaitReady({&ended, 1}, WaitClock::now() + kMiddleLimit)) return false;  // ended and reaped as it goes
  const siginfo_t info = child.Reap();
  return info.si_code == CLD_EXITED && info.si_status == 0;
}

}  // namespace dev::core
