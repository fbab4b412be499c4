#include "device/term/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

namespace dev::term::signals {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};

// What the handlers touch: plain data, set up before they are installed.
int g_wake[2] = {-1, -1};
volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_resize = 0;

struct CrashRestore {
  char bytes[1024];
  size_t length = 0;
  termios modes{};
  std::atomic<bool> armed{false};
};
CrashRestore g_crash;

void Wake() {
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t ignored = ::write(g_wake[1], &byte, 1);  // a full pipe wakes already
  errno = saved;
}

void OnStop(int) {
  g_stop = 1;
  Wake();
}

void OnResize(int) {
  g_resize = 1;
  Wake();
}

void OnCrash(int signal) {
  if (g_crash.armed.exchange(false)) {
    [[maybe_unused]] ssize_t ignored = ::write(STDOUT_FILENO, g_crash.bytes, g_crash.length);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_crash.modes);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void Handle(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

// A stack of its own for the crash handler, so that a stack overflow can
// still restore the terminal.
void UseAlternateStack() {
  static std::unique_ptr<char[]> stack;
  if (stack) return;
  size_t size = std::max<size_t>(SIGSTKSZ, 64 * 1024);
  stack = std::make_unique<char[]>(size);
  stack_t alternate{};
  alternate.ss_sp = stack.get();
  alternate.ss_size = size;
  ::sigaltstack(&alternate, nullptr);
}

}  // namespace

void InstallStopAndResize() {
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) return;
  for (int s : kStopSignals) Handle(s, OnStop, SA_RESTART);
  Handle(SIGWINCH, OnResize, SA_RESTART);
}

int WakeDescriptor() { return g_wake[0]; }

bool StopRequested() { return g_stop != 0; }

bool TakeResize() {
  char drain[64];
  while (::read(g_wake[0], drain, sizeof drain) > 0) {
  }
  bool resized = g_resize != 0;
  g_resize = 0;
  return resized;
}

void InstallCrashRestore(std::string_view restoreBytes, const termios& modes) {
  g_crash.armed = false;
  g_crash.length = std::min(restoreBytes.size(), sizeof g_crash.bytes);
  std::memcpy(g_crash.bytes, restoreBytes.data(), g_crash.length);
  g_crash.modes = modes;
  g_crash.armed = true;
  UseAlternateStack();
  for (int s : kCrashSignals) Handle(s, OnCrash, SA_ONSTACK | SA_RESETHAND);
}

void ClearCrashRestore() { g_crash.armed = false; }

}  // namespace dev::term::signals
