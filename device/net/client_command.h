// Asking a DHCP client to renew or release: which command, with which
// arguments, and running it with an argument vector (never a shell) for a
// bounded time.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "device/net/lease.h"

namespace dev::net {

using Command = std::vector<std::string>;  // argv; [0] is an absolute path

// What the running client of that kind needs to be told, in order; nothing
// when no such client holds the interface (or the kind cannot do it).
std::optional<std::vector<Command>> ClientCommands(LeaseSource source, const std::string& interface, bool release);

enum class RunResult { kOk, kFailed, kTimedOut };

// Runs the command with a clean environment and no terminal, and waits at
// most the limit; a command still running then is stopped.
RunResult Run(const Command& command, std::chrono::milliseconds limit);

// Where a client's own program is: the first of the system directories that
// holds it, or nothing.
std::optional<std::string> SystemProgram(const char* name);

// A running dhclient (owned by root, started from a system directory) that
// serves the interface: its argument vector, argv[0] its program's path.
std::optional<Command> RunningDhclient(const std::string& interface);

}  // namespace dev::net
