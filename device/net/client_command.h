// Asking a DHCP client's own program: an argument vector (never a shell)
// with a clean environment, for a bounded time. Which commands each client
// takes lives with the client (device/net/clients/); the state holds what
// runs them (CommandRunner), so that a test can stand in for it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/core/child_process.h"
#include "device/net/system_roots.h"

namespace dev::net {

using Command = std::vector<std::string>;  // argv; [0] is an absolute path

// What a client's program says as it ends (its output and errors) is kept
// up to this: enough for its few lines, for the trace and to tell a refusal.
inline constexpr size_t kClientWords = 1024;

// Runs the command with a clean environment and no terminal, in a process
// group of its own, and waits at most the limit; then the whole group is
// ended. What it writes, its standard output and error together, is kept
// up to the output limit. The user may stop waiting for it (the stop
// keys): it carries on then, as the client does with the request.
core::ChildOutcome RunCommand(const Command& command, std::chrono::milliseconds limit,
                              size_t outputLimit = kClientWords);

// What runs the clients' commands: RunCommand, or a test's stand-in.
using CommandRunner = std::function<core::ChildOutcome(const Command&, std::chrono::milliseconds)>;

// Where a client's own program is: the first of the program folders that
// holds it as an executable of the system's user, or nothing.
std::optional<std::string> SystemProgram(const SystemRoots& roots, const char* name);

// Whether an interface name may be handed to a client's program: one that
// reads as an option never is.
inline bool IsPlainArgument(const std::string& name) { return !name.empty() && name[0] != '-'; }

}  // namespace dev::net
