// Starting programs: the one way the device starts a process. Always an
// argument vector, never a shell; standard input on /dev/null, and so is
// standard error unless it is kept; no descriptor of ours beyond those; the
// ending signals and SIGPIPE at their defaults. A child that is waited for
// leads a process group of its own, is waited for by its pidfd for a
// bounded time, is always reaped, and on time-out (or an ending signal of
// this process) its whole group is ended: SIGTERM, then SIGKILL. One the
// user stopped waiting for (device/core/wait.h's stop keys) carries on,
// and is reaped once it ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dev::core {

struct ChildPlan {
  // [0] names the program: a path, or a name looked up on PATH.
  std::vector<std::string> arguments;
  // Its whole environment ("NAME=value"); unset, this process's own.
  std::optional<std::vector<std::string>> environment;
  // At most this many bytes of its standard output are kept; with 0 it
  // goes to /dev/null.
  size_t outputLimit = 0;
  // Its standard error joins the output kept (within the same limit), so
  // that what it said about a failure is kept where it said it.
  bool errorsWithOutput = false;
  // The stop keys end the wait for it (a request of the user's that the
  // program carries on with): it is left running, no more of ours.
  bool userMayStopWaiting = false;
};

struct ChildOutcome {
  enum class End { kNotStarted, kExited, kSignalled, kTimedOut, kStopped };
  End end = End::kNotStarted;
  int exitCode = -1;  // when it exited
  std::string output;
  bool Succeeded() const { return end == End::kExited && exitCode == 0; }
};

// Runs the program to its end, at most for the limit (then its group is
// ended and the outcome is kTimedOut), or until the user stops waiting
// where the plan lets them (kStopped, with what it wrote until then).
ChildOutcome RunChild(const ChildPlan& plan, std::chrono::milliseconds limit);

// Starts the program on its own: in a session of its own that it does not
// lead (so it can never take a terminal), adopted by init, never waited
// for and never left a zombie. True once it runs.
bool StartDetached(const ChildPlan& plan);

// The file a name refers to as execvp would find it: a name with a slash as
// it stands, otherwise the first executable regular file on PATH.
std::optional<std::string> FindProgram(const std::string& name);

}  // namespace dev::core
