// Waiting on descriptors or for a time, the way every wait of the device
// that may last does it: as a busy call (device/core/busy.h), so that the
// screen shows the device is busy once the wait has lasted a moment. A
// signal that interrupts the wait does not end it; the ending signals end
// the whole process from their handler.
#pragma once

#include <poll.h>

#include <chrono>
#include <span>

namespace dev::core {

using WaitClock = std::chrono::steady_clock;

// Until one of the descriptors has one of its events or the deadline has
// passed; whether one has (their revents say which). Negative descriptors
// are left out, as poll does.
bool WaitReady(std::span<pollfd> descriptors, WaitClock::time_point deadline);

void PauseUntil(WaitClock::time_point deadline);

// The keys that end a wait the user may end early (Esc on the terminal, as
// a handheld's cancel key ends its wait): the descriptor they arrive on
// (negative: none now), and what takes every key waiting there, true when
// one of them asks to stop. The screen backend that reads the keys sets
// them; keys taken during such a wait reach nothing else.
void SetStopKeys(int (*descriptor)(), bool (*takeStopKey)());

// While one lives, the stop keys end no wait: for a step that must not be
// left half done.
class StopKeysIgnored {
 public:
  StopKeysIgnored();
  ~StopKeysIgnored();
  StopKeysIgnored(const StopKeysIgnored&) = delete;
  StopKeysIgnored& operator=(const StopKeysIgnored&) = delete;
};

// Waits as WaitReady does, and ends early at the stop key.
enum class Woken { kReady, kPassed, kStopped };
Woken WaitReadyUnlessStopped(std::span<pollfd> descriptors, WaitClock::time_point deadline);

// Pauses as PauseUntil does, and ends early at the stop key; whether it
// came.
bool PauseUnlessStopped(WaitClock::time_point deadline);

}  // namespace dev::core
