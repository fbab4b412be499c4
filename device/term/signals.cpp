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

// The signals whose default is to end the process, other than the
// crashes below: they end it from the handler instead. The real-time
// signals, whose numbers the C library decides, join them when installed.
constexpr int kEndSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
                               SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  SIGPWR,  SIGSTKFLT, SIGIO};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
// How long an end by signal gives its children to go after SIGTERM before
// SIGKILL: the whole end stays well within 100 ms.
constexpr int kChildGraceMs = 40;

// What the handlers touch: plain data, set up before they are installed.
int g_wake[2] = {-1, -1};
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_continues = 0;  // SIGCONTs counted, to tell a stop that happened
volatile sig_atomic_t g_owner = 0;  // the process the handlers end
// Held while a handler of the end or of a stop runs: one at a time, so
// that a stop never comes in the middle of an end, nor an end in the
// middle of a stop's putting back.
sigset_t g_heldInHandlers;
// The signals that end it, let through while it is stopped.
sigset_t g_endSignals;

struct TerminalRestore {
  char bytes[1024];
  size_t length = 0;
  termios modes{};
  // A descriptor of the terminal of its own that never blocks, so that a
  // terminal that takes no output cannot hold up the end.
  int output = -1;
  std::atomic<bool> armed{false};
  // Put back by a stop, and not yet taken up again: an end has nothing
  // left to put back (and a process sent to the background must not write
  // over the shell's screen).
  std::atomic<bool> away{false};
};
TerminalRestore g_restore;

void PutTerminalBack() {
  [[maybe_unused]] ssize_t ignored = ::write(g_restore.output, g_restore.bytes, g_restore.length);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.modes);
}

void RestoreTerminal() {
  if (g_restore.armed.exchange(false) && !g_restore.away) PutTerminalBack();
}

void Wake() {
  char byte = 1;
  [[maybe_unused]] ssize_t ignored = ::write(g_wake[1], &byte, 1);  // a full pipe wakes already
}

void OnEnd(int) {
  if (::getpid() == g_owner) {
    core::child_groups::EndAllFromSignal(kChildGraceMs);
    core::instances::WithdrawFromSignal();
    RestoreTerminal();
  }
  ::_exit(1);
}

void OnStop(int signal);

void Handle(int signal, void (*handler)(int), int flags, const sigset_t& held = g_heldInHandlers) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  action.sa_mask = held;
  ::sigaction(signal, &action, nullptr);
}

// Stops the process by the signal's default action, so that the shell
// reports the stop as such; continued, the handler is ours again. Whether
// it was stopped: the kernel does not stop a group that no shell controls.
// The ending signals come through while it is stopped, as they would
// without a handler: a stop in the background repeats until the
// foreground, and an end sent with its SIGCONT (kill %1, timeout) must
// end it there.
bool StopBy(int signal) {
  const sig_atomic_t before = g_continues;
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(signal, &byDefault, nullptr);
  sigset_t through = g_endSignals, held;
  sigaddset(&through, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &through, &held);
  ::raise(signal);
  ::pthread_sigmask(SIG_SETMASK, &held, nullptr);
  Handle(signal, OnStop, SA_RESTART);
  return g_continues != before;
}

// Continued in the background of its shell, a terminal program waits,
// stopped, until it is in the foreground again: the next touch of the
// terminal would stop it anyway, and taking the screen up from the
// background would draw over the shell's.
void StopWhileInBackground() {
  for (;;) {
    const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
    if (foreground <= 0 || foreground == ::getpgrp() || !StopBy(SIGTTOU)) return;
  }
}

// The terminal put back, then the stop the signal asks for; continued in
// the foreground, the screen is to be taken up again.
void OnStop(int signal) {
  if (::getpid() != g_owner) {
    StopBy(signal);
    return;
  }
  const int saved = errno;
  if (g_restore.armed && !g_restore.away.exchange(true)) PutTerminalBack();
  StopBy(signal);
  StopWhileInBackground();
  g_continued = 1;
  Wake();
  errno = saved;
}

// Also after a stop no handler saw (SIGSTOP): the screen may have been
// drawn over meanwhile.
void OnContinue(int) {
  const int saved = errno;
  g_continues = g_continues + 1;
  if (::getpid() != g_owner) return;
  StopWhileInBackground();
  g_continued = 1;
  Wake();
  errno = saved;
}

void OnResize(int) {
  int saved = errno;
  g_resize = 1;
  Wake();
  errno = saved;
}

void OnCrash(int signal) {
  RestoreTerminal();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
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

void InstallHandlers() {
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_owner = ::getpid();
  sigemptyset(&g_endSignals);
  for (int s : kEndSignals) sigaddset(&g_endSignals, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&g_endSignals, s);
  g_heldInHandlers = g_endSignals;
  for (int s : kStopSignals) sigaddset(&g_heldInHandlers, s);
  // An end also holds SIGCONT: the SIGCONT that comes with it would
  // otherwise run first, find the process in the background and stop it
  // again before the end could run.
  sigset_t heldInEnd = g_heldInHandlers;
  sigaddset(&heldInEnd, SIGCONT);
  for (int s : kEndSignals) Handle(s, OnEnd, 0, heldInEnd);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) Handle(s, OnEnd, 0, heldInEnd);
  for (int s : kStopSignals) Handle(s, OnStop, SA_RESTART);
  Handle(SIGCONT, OnContinue, SA_RESTART);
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

bool TakeContinued() {
  if (!g_continued) return false;
  g_continued = 0;
  g_restore.away = false;
  return true;
}

void ArmTerminalRestore(std::string_view restoreBytes, const termios& modes) {
  g_restore.armed = false;
  g_restore.away = false;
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
