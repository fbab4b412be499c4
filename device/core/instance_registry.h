// The per-user registry of running instances: how FindWindow by class sees
// the top-level windows of this user's other Pelmora processes, and how
// SetForegroundWindow on such a window brings that process forward. One
// instance per class, user and network namespace, whatever PID namespace
// each runs in: claiming the class and finding the instance that holds it
// are one step, so that however many start at once, one holds it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

#include "device/core/instance_folder.h"

namespace dev::core::instances {

// Who holds a class for this user in this network namespace once this
// process has claimed it.
struct ClassHolder {
  enum class Kind {
    kThisProcess,     // the claim is now (or was already) this process's, for as long as it lives
    kAnotherProcess,  // a live process of this user holds it: a peer
    kNobody,          // the registry cannot be used: nothing was claimed
  };
  Kind kind = Kind::kNobody;
  int peer = 0;    // kAnotherProcess: names it to BringForward
  pid_t pid = 0;   // kAnotherProcess: its process id here, 0 when another PID namespace hides it
};

// Claims the class for this process unless another live process of this
// user holds it; either way, who holds it now.
ClassHolder ClaimClass(std::u16string_view className);

// How long a peer is given to answer a request to come forward: a live
// instance answers from its input loop at once, so this only bounds a
// stuck or stopped one.
inline constexpr std::chrono::milliseconds kAnswerBound{500};

// Asks that peer to come forward; true when it answered within the bound.
bool BringForward(int peer);

// What became of the last request to come forward this process made.
enum class ForwardRequest { kNotMade, kAnswered, kUnanswered };
ForwardRequest LastForwardRequest();

// A descriptor that becomes readable when a peer asks this process to come
// forward, or -1 before anything was claimed.
int RequestDescriptor();

// Reads what is waiting on that descriptor; true when a peer asked this
// process to come forward.
bool TakeForwardRequest();

// From an ending signal's handler, just before the process ends: removes
// this process's sockets and claims (async-signal-safe).
void WithdrawFromSignal();

// Where the registry is kept, as claims will find it (instance_folder.h),
// with what the user is to be told of it.
Folder FindFolder();

// Keeps the registry in this directory instead of the user's run-time
// directory (tests), giving up every claim made so far; an empty path goes
// back to the user's own.
void UseDirectory(std::string path);

}  // namespace dev::core::instances
