#include "device/term/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "device/core/child_groups.h"
#include "device/core/instance_registry.h"

namespace dev::term::signals {
namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
// How long an end by signal gives its children to go after SIGTERM before
// SIGKILL: the whole end stays well within 100 ms.
constexpr int kChildGraceMs = 40;

// What the handlers touch: plain data, set up before they are installed.
int g_wake[2] = {-1, -1};
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_owner = 0;  // the process the handlers end

struct TerminalRestore {
  char bytes[1024];
  size_t length = 0;
  termios modes{};
  // A descriptor of the terminal of its own that never blocks, so that a
  // terminal that takes no output cannot hold up the end.
  int output = -1;
  std::atomic<bool> armed{false};
};
TerminalRestore g_restore;

void RestoreTerminal() {
  if (!g_restore.armed.exchange(false)) return;
  [[maybe_unused]] ssize_t ignored = ::write(g_restore.output, g_restore.bytes, g_restore.length);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.modes);
}

void OnEnd(int) {
  if (::getpid() == g_owner) {
    core::child_groups::EndAllFromSignal(kChildGraceMs);
    core::instances::WithdrawFromSignal();
    RestoreTerminal();
  }
  ::_exit(1);
}

void OnResize(int) {
  int saved = errno;
  g_resize = 1;
  char byte = 1;
  [[maybe_unused]] ssize_t ignored = ::write(g_wake[1], &byte, 1);  // a full pipe wakes already
  errno = saved;
}

void OnCrash(int signal) {
  RestoreTerminal();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void Handle(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  // One end at a time: a second ending signal waits for the first's end.
  sigemptyset(&action.sa_mask);
  for (int s : kEndSignals) sigaddset(&action.sa_mask, s);
  ::sigaction(signal, &action, nullptr);
}

// A stack of its own for the crash handler, so that a stack overflow can
// still restore the terminal. Left unfilled: its pages are only touched
// should the handler ever run.
void UseAlternateStack() {
  static std::unique_ptr<char[]> stack;
  if (stack) return;
  size_t size = std::max<size_t>(SIGSTKSZ, 64 * 1024);
  stack = std::make_unique_for_overwrite<char[]>(size);
  stack_t alternate{};
  alternate.ss_sp = stack.get();
  alternate.ss_size = size;
  ::sigaltstack(&alternate, nullptr);
}

}  // namespace

void InstallEndAndResize() {
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_owner = ::getpid();
  for (int s : kEndSignals) Handle(s, OnEnd, 0);
  Handle(SIGWINCH, OnResize, SA_RESTART);
}

int WakeDescriptor() { return g_wake[0]; }

bool TakeResize() {
  char drain[64];
  while (::read(g_wake[0], drain, sizeof drain) > 0) {
  }
  bool resized = g_resize != 0;
  g_resize = 0;
  return resized;
}

void ArmTerminalRestore(std::string_view restoreBytes, const termios& modes) {
  g_restore.armed = false;
  g_restore.length = std::min(restoreBytes.size(), sizeof g_restore.bytes);
  std::memcpy(g_restore.bytes, restoreBytes.data(), g_restore.length);
  g_restore.modes = modes;
  if (g_restore.output < 0) {
    g_restore.output = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (g_restore.output < 0) g_restore.output = STDOUT_FILENO;
  }
  g_restore.armed = true;
  UseAlternateStack();
  for (int s : kCrashSignals) Handle(s, OnCrash, SA_ONSTACK | SA_RESETHAND);
}

void DisarmTerminalRestore() { g_restore.armed = false; }

}  // namespace dev::term::signals
