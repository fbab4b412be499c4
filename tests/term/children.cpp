#include "tests/term/children.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <utility>

namespace term_test {
namespace {

using Clock = std::chrono::steady_clock;

// A process descriptor: readable once its process has ended, whoever's
// child it is, so the wait needs no polling of the process table.
class PidFd {
 public:
  // By its system call: this glibc's <sys/pidfd.h> lacks C linkage.
  explicit PidFd(pid_t pid) : fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
  ~PidFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  PidFd(PidFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  PidFd(const PidFd&) = delete;
  PidFd& operator=(const PidFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// This process's children, ended ones not yet reaped included.
std::vector<pid_t> Children() {
  std::vector<pid_t> pids;
  std::error_code ignored;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
    std::ifstream in(task.path() / "children");
    for (pid_t pid; in >> pid;) pids.push_back(pid);
  }
  return pids;
}

int MillisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60'000));
}

// Waits for any of the processes to end; the ones that did.
std::vector<pid_t> Ended(const std::vector<pid_t>& pids, Clock::time_point deadline) {
  std::vector<PidFd> fds;
  std::vector<pollfd> polled;
  bool anyGone = false;
  for (pid_t pid : pids) {
    fds.emplace_back(pid);
    polled.push_back({fds.back().get(), POLLIN, 0});
    anyGone = anyGone || polled.back().fd < 0;
  }
  const int milliseconds = anyGone ? 0 : MillisecondsUntil(deadline);
  int ready;
  do ready = ::poll(polled.data(), static_cast<nfds_t>(polled.size()), milliseconds);
  while (ready < 0 && errno == EINTR);
  std::vector<pid_t> ended;
  for (size_t i = 0; i < pids.size(); ++i)
    // A descriptor that could not be opened names a process already gone.
    if (polled[i].fd < 0 || polled[i].revents != 0) ended.push_back(pids[i]);
  return ended;
}

std::string Named(pid_t pid) {
  std::string name;
  std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
  return std::to_string(pid) + " " + name;
}

}  // namespace

void AdoptOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

std::vector<std::string> WaitForAllChildren(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (std::vector<pid_t> children; !(children = Children()).empty();) {
    std::vector<pid_t> ended = Ended(children, deadline);
    if (ended.empty()) break;
    for (pid_t pid : ended) ::waitpid(pid, nullptr, 0);
  }
  // Past the deadline: what still runs is ended by force, and so are the
  // orphans each one leaves.
  std::vector<std::string> stuck;
  for (std::vector<pid_t> children; !(children = Children()).empty();) {
    for (pid_t pid : children) {
      if (::waitpid(pid, nullptr, WNOHANG) == pid) continue;  // it ended just now
      stuck.push_back(Named(pid));
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  return stuck;
}

std::optional<int> WaitForChild(pid_t pid, std::chrono::milliseconds timeout) {
  if (Ended({pid}, Clock::now() + timeout).empty()) return std::nullopt;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return std::nullopt;
  return status;
}

}  // namespace term_test
