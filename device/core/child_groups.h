// The process groups of the children running now, kept as plain data so
// that an ending signal's handler can end them all (async-signal-safe).
#pragma once

#include <sys/types.h>

namespace dev::core::child_groups {

// Records a child that leads a group of its own, with a pidfd of it, until
// Forget; false when no more can be recorded. Call with signals held
// (device/core/signals_held.h).
bool Remember(pid_t leader, int pidfd);
void Forget(pid_t leader);

// From a signal handler: SIGTERM to every recorded group, up to grace
// milliseconds for their leaders to end, then SIGKILL to whatever is left.
// The groups stay recorded; the process is expected to end next.
void EndAllFromSignal(int graceMs);

}  // namespace dev::core::child_groups
