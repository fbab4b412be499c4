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

}  // namespace dev::core
