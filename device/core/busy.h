// Whether the device is in a call that has lasted a moment: what the
// shell's busy mark shows, the way a handheld shows its wait cursor. Waits
// that may last (device/core/wait.h) open a call and check it as they wait.
#pragma once

#include <chrono>

namespace dev::core::busy {

using Clock = std::chrono::steady_clock;

// How long a call runs before the mark is shown.
inline constexpr std::chrono::milliseconds kMoment{150};

// Called at once whenever the mark comes or goes, so that the screen shows
// it while the call still blocks (the window system presents its frame).
void SetRedraw(void (*redraw)());

bool Shown();

// While one lives, the device is in a call that may last; calls inside it
// count from the outermost one's start. The last to go takes the mark away.
class Call {
 public:
  Call();
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
};

// When the mark is due (the outermost call's start and a moment), or
// Clock::time_point::max() when it is shown already or no call runs.
Clock::time_point Due();

// Shows the mark if it is due.
void Check();

}  // namespace dev::core::busy
