/*
 * Forks a program onto the slave side of a new pseudo-terminal and watches it from the master
 * side. What it writes gathers in output_ through Drain, which both waits call on every turn, so
 * the child does not stay blocked on a full terminal while the test waits for it. Once WaitForEnd
 * has reaped the child, pid_ is -1 and status_ holds the result, so later calls return at once and
 * the destructor signals no reused pid.
 */
#include "tests/term/pty_pelmora.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace term_test {

PtyPelmora::PtyPelmora(const std::string& binary, const std::string& runtime,
                       const std::vector<std::string>& arguments, const std::function<bool()>& beforeExec) {
  winsize size{24, 80, 0, 0};
  // On failure pid_ stays -1, so WaitForEnd returns nothing at once.
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, O_NONBLOCK);
  ::tcgetattr(slave_, &modesBeforeStart_);
  std::vector<std::string> argv = {binary};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  // The pointers lead into argv's strings, so argv must not change before the exec.
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal is not sent for a parent that died before the prctl, so a changed parent
    // ends the child here.
    if (::getppid() != parent) ::_exit(125);
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    // The copies made by dup2 lack close-on-exec and survive the exec, unlike slave_ itself.
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(slave_, fd);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Runs after the terminal and environment are set, so it can replace either.
    if (beforeExec && !beforeExec()) ::_exit(126);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  if (pid_ > 0) pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
}

PtyPelmora::~PtyPelmora() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (int fd : {pidfd_, master_, slave_})
    if (fd >= 0) ::close(fd);
}

void PtyPelmora::Drain() {
  char buffer[8192];
  // The master is non-blocking: with nothing waiting, read fails and the loop ends.
  for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;) output_.append(buffer, static_cast<size_t>(n));
}

bool PtyPelmora::WaitForText(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Drain();
    if (output_.find(text) != std::string::npos) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{master_, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
  }
}

void PtyPelmora::Type(const std::string& bytes) {
  [[maybe_unused]] ssize_t ignored = ::write(master_, bytes.data(), bytes.size());
}

std::optional<int> PtyPelmora::WaitForEnd(std::chrono::milliseconds timeout) {
  if (status_ || pid_ <= 0) return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Drain();
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // Picks up what was written between the first Drain and the end.
      Drain();
      pid_ = -1;
      status_ = status;
      return status_;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    // The pidfd turns readable when the child ends, which wakes the poll even without output.
    pollfd p[] = {{pidfd_, POLLIN, 0}, {master_, POLLIN, 0}};
    ::poll(p, 2, static_cast<int>(left.count()));
  }
}

termios PtyPelmora::Modes() const {
  termios modes{};
  ::tcgetattr(slave_, &modes);
  return modes;
}

}  // namespace term_test
