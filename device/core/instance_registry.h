// The per-user registry of running instances: how FindWindow by class sees
// the top-level windows of this user's other Pelmora processes, and how
// SetForegroundWindow on such a window brings that process forward. One
// instance per class, user and network namespace: claiming the class and
// finding the instance that holds it are one step, so that however many
// start at once, one holds it.
#pragma once

#include <string>
#include <string_view>

namespace dev::core::instances {

// The process that holds the class for this user in this network
// namespace, when it is another live process of this user: its process id.
// Otherwise 0, and the class is now this process's own, for as long as it
// lives (or 0 without a claim when the registry cannot be used).
int FindPeer(std::u16string_view className);

// Claims the class for this process, unless it holds it already or another
// process does.
void Publish(std::u16string_view className);

// Asks that process to come forward; true when it took the request.
bool BringForward(int peer);

// A descriptor that becomes readable when a peer asks this process to come
// forward, or -1 before anything was claimed.
int RequestDescriptor();

// Reads what is waiting on that descriptor; true when a peer asked this
// process to come forward.
bool TakeForwardRequest();

// From an ending signal's handler, just before the process ends: removes
// this process's sockets and claims (async-signal-safe).
void WithdrawFromSignal();

// Keeps the registry in this directory instead of the user's run-time
// directory (tests), giving up every claim made so far; an empty path goes
// back to the user's own.
void UseDirectory(std::string path);

}  // namespace dev::core::instances
