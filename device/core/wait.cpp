#include "device/core/wait.h"

#include <cerrno>
#include <climits>

#include "device/core/busy.h"

namespace dev::core {
namespace {

// Milliseconds to the wake-up, rounded up so that a wait never wakes just
// before its time and spins.
// A wake-up that never comes is -1, poll's "no time limit".
int MillisecondsUntil(WaitClock::time_point wake) {
  if (wake == WaitClock::time_point::max()) return -1;
  const auto left = wake - WaitClock::now();
  if (left <= WaitClock::duration::zero()) return 0;
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return milliseconds < INT_MAX ? static_cast<int>(milliseconds) : INT_MAX;
}

struct StopKeys {
  int (*descriptor)() = nullptr;
  bool (*take)() = nullptr;
};

StopKeys& TheStopKeys() {
  static StopKeys keys;
  return keys;
}

}  // namespace

bool WaitReady(std::span<pollfd> descriptors, WaitClock::time_point deadline) {
  busy::Call call;
  for (;;) {
    const WaitClock::time_point wake = std::min(deadline, busy::Due());
    const int ready = ::poll(descriptors.data(), descriptors.size(), MillisecondsUntil(wake));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
    busy::Check();
    if (WaitClock::now() >= deadline) return false;
  }
}

void PauseUntil(WaitClock::time_point deadline) { WaitReady({}, deadline); }

void SetStopKeys(int (*descriptor)(), bool (*takeStopKey)()) { TheStopKeys() = {descriptor, takeStopKey}; }

bool PauseUnlessStopped(WaitClock::time_point deadline) {
  const StopKeys& keys = TheStopKeys();
  pollfd input{keys.descriptor ? keys.descriptor() : -1, POLLIN, 0};
  while (WaitReady({&input, 1}, deadline)) {
    // A descriptor that has hung up stays ready with nothing to take: it
    // is left out for the rest of the pause rather than polled in a spin.
    if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) input.fd = -1;
    if ((input.revents & POLLIN) && keys.take()) return true;
  }
  return false;
}

}  // namespace dev::core
