/*
 * Runs one program on the far end of a pseudo-terminal and feeds what it writes to a libvterm
 * screen that can be searched as text. The constructor prepares terminal, environment and screen;
 * Start spawns the program, and End stops and reaps it. Output reaches the screen only inside
 * WaitFor and WaitUntilIdle, so Row and Shows give the state as of the last such call. Both drop
 * the cached rows after feeding the screen, which keeps the const readers in step with it.
 */
#include "pelmora_on_pty.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdio>
#include <cstring>

extern char** environ;

PelmoraOnPty::PelmoraOnPty(std::string binary) : binary_(std::move(binary)) {
  if (!::mkdtemp(runtime_)) return;
  environment_ = {std::string("XDG_RUNTIME_DIR=") + runtime_, "TERM=xterm-256color"};
  // Both names are already set above. The lengths 5 and 16 include the equals sign, so TERMINFO=
  // is still passed on.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TERM=", 5) != 0 && std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
      environment_.push_back(*e);
  // The pointers are taken only once environment_ is complete: growing the vector could move its
  // strings and leave them dangling.
  for (std::string& e : environment_) envp_.push_back(e.data());
  envp_.push_back(nullptr);
  winsize size{kRows, kColumns, 0, 0};
  int slave = -1;
  // terminal_ receives the path of the far end, which Start opens in the child.
  if (::openpty(&master_, &slave, terminal_, nullptr, &size) != 0) master_ = -1;
  ::close(slave);
  // Pelmora gets the terminal's other end only: holding this one too would
  // keep the terminal alive after the harness.
  if (master_ >= 0) ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  vt_ = vterm_new(kRows, kColumns);
  vterm_set_utf8(vt_, 1);
  vterm_screen_reset(vterm_obtain_screen(vt_), 1);
}

PelmoraOnPty::~PelmoraOnPty() {
  // The process has to be gone first: rmdir removes only empty directories.
  End();
  if (master_ >= 0) ::close(master_);
  vterm_free(vt_);
  ::rmdir((std::string(runtime_) + "/pelmora").c_str());
  ::rmdir(runtime_);
}

bool PelmoraOnPty::Start() {
  if (master_ < 0) return false;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child already leads its new session here, so opening the terminal without O_NOCTTY makes
  // it the controlling one.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal_, O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
  char* argv[] = {binary_.data(), nullptr};
  if (posix_spawn(&child_, binary_.c_str(), &actions, &attributes, argv, envp_.data()) != 0) child_ = 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return child_ > 0;
}

bool PelmoraOnPty::WaitFor(const std::function<bool(const PelmoraOnPty&)>& done) {
  while (!done(*this)) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return false;
    do {
      char buffer[16384];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      vterm_input_write(vt_, buffer, static_cast<size_t>(n));
    } while (::poll(&p, 1, 0) == 1);
    rows_.fill(std::nullopt);
  }
  return true;
}

void PelmoraOnPty::Type(const std::string& keys) {
  [[maybe_unused]] ssize_t ignored = ::write(master_, keys.data(), keys.size());
}

std::string PelmoraOnPty::Row(int r) const {
  // A row outside 0 to 23 throws; a negative r turns into a huge index.
  std::optional<std::string>& row = rows_.at(static_cast<size_t>(r));
  if (!row) {
    char text[kColumns * 4 + 1];
    const VTermRect rect{r, r + 1, 0, kColumns};
    const size_t n = vterm_screen_get_text(vterm_obtain_screen(vt_), text, sizeof text - 1, rect);
    row.emplace(text, n);
  }
  return *row;
}

bool PelmoraOnPty::Shows(const std::string& text) const {
  for (int r = 0; r < kRows; ++r)
    if (Row(r).find(text) != std::string::npos) return true;
  return false;
}

// After End child_ is 0, so there is no such status file and the result is -1.
long PelmoraOnPty::PeakResidentKib() const {
  std::FILE* status = std::fopen(("/proc/" + std::to_string(child_) + "/status").c_str(), "r");
  if (!status) return -1;
  long kib = -1;
  char line[256];
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  std::fclose(status);
  return kib;
}

std::optional<std::chrono::nanoseconds> PelmoraOnPty::ProcessorTime() const {
  const std::string tasks = "/proc/" + std::to_string(child_) + "/task";
  DIR* folder = opendir(tasks.c_str());
  if (folder == nullptr) return std::nullopt;
  long long total = 0;
  while (const dirent* e = readdir(folder)) {
    if (e->d_name[0] == '.') continue;
    // On the processor, waiting for it, time slices: the first is the time.
    std::FILE* f = std::fopen((tasks + "/" + e->d_name + "/schedstat").c_str(), "r");
    long long ran = 0;
    // A line of "1500 20 3" adds 1500; a thread that ended since the listing adds nothing.
    if (f && std::fscanf(f, "%lld", &ran) == 1) total += ran;
    if (f) std::fclose(f);
  }
  closedir(folder);
  return std::chrono::nanoseconds(total);
}

std::optional<std::chrono::nanoseconds> PelmoraOnPty::WaitUntilIdle(std::chrono::milliseconds quiet) {
  const auto give = Clock::now() + std::chrono::seconds(10);
  auto last = ProcessorTime();
  while (last && Clock::now() < give) {
    // What it writes meanwhile is read, so that a full terminal never
    // holds it up.
    for (const auto until = Clock::now() + quiet; Clock::now() < until;) {
      pollfd p{master_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (::poll(&p, 1, static_cast<int>(left) + 1) != 1) continue;
      char buffer[16384];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return std::nullopt;
      vterm_input_write(vt_, buffer, static_cast<size_t>(n));
      rows_.fill(std::nullopt);
    }
    const auto now = ProcessorTime();
    // Equal readings one quiet span apart count as idle. A count that cannot be read becomes last
    // and ends the loop with nothing.
    if (now == last) return now;
    last = now;
  }
  return std::nullopt;
}

PelmoraOnPty::Clock::time_point PelmoraOnPty::End() {
  if (child_ <= 0) return Clock::now();
  ::kill(child_, SIGTERM);
  // Once no process holds the far end open, read on the master fails, which ends this loop before
  // the wait.
  for (char buffer[4096]; ::read(master_, buffer, sizeof buffer) > 0;) {
  }
  ::waitpid(child_, nullptr, 0);
  // A later End, such as the destructor's, must not signal a process id that was reaped and may be
  // in use again.
  child_ = 0;
  return Clock::now();
}
