// Asking a DHCP client's own program: an argument vector (never a shell)
// with a clean environment, for a bounded time. Which commands each client
// takes lives with the client (device/net/clients/).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace dev::net {

using Command = std::vector<std::string>;  // argv; [0] is an absolute path

enum class RunResult { kOk, kFailed, kTimedOut };

// Runs the command with a clean environment and no terminal, in a process
// group of its own, and waits at most the limit; then the whole group is
// ended. With output, its standard output is kept there (at most 64 KiB).
RunResult Run(const Command& command, std::chrono::milliseconds limit, std::string* output = nullptr);

// Where a client's own program is: the first of the system directories that
// holds it as a root-owned executable, or nothing.
std::optional<std::string> SystemProgram(const char* name);

// Whether an interface name may be handed to a client's program: one that
// reads as an option never is.
bool IsPlainArgument(const std::string& name);

}  // namespace dev::net
