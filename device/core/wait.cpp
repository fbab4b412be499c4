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

}  // namespace dev::core
