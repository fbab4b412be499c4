#include "device/core/wait.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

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
  int ignored = 0;  // StopKeysIgnored living now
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

void SetStopKeys(int (*descriptor)(), bool (*takeStopKey)()) {
  TheStopKeys().descriptor = descriptor;
  TheStopKeys().take = takeStopKey;
}

StopKeysIgnored::StopKeysIgnored() { ++TheStopKeys().ignored; }
StopKeysIgnored::~StopKeysIgnored() { --TheStopKeys().ignored; }

Woken WaitReadyUnlessStopped(std::span<pollfd> descriptors, WaitClock::time_point deadline) {
  const StopKeys& keys = TheStopKeys();
  std::vector<pollfd> all(descriptors.begin(), descriptors.end());
  all.push_back({keys.descriptor && keys.ignored == 0 ? keys.descriptor() : -1, POLLIN, 0});
  while (WaitReady(all, deadline)) {
    const pollfd& input = all.back();
    // What the caller waits for comes first; keys typed meanwhile are
    // still there for the next wait.
    if (std::any_of(all.begin(), all.end() - 1, [](const pollfd& p) { return p.revents != 0; })) {
      std::copy(all.begin(), all.end() - 1, descriptors.begin());
      return Woken::kReady;
    }
    if ((input.revents & POLLIN) && keys.take()) return Woken::kStopped;
    // A descriptor that has hung up stays ready with nothing to take: it
    // is left out for the rest of the wait rather than polled in a spin.
    if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) all.back().fd = -1;
  }
  return Woken::kPassed;
}

bool PauseUnlessStopped(WaitClock::time_point deadline) {
  return WaitReadyUnlessStopped({}, deadline) == Woken::kStopped;
}

}  // namespace dev::core
