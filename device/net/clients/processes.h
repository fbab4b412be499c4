// Processes of a client, as root sees them. Another network or mount
// namespace has interfaces and files of its own that merely share our
// names: only a process in both of ours is ours to ask.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <optional>
#include <string>

namespace dev::net {

bool SharesOurNamespaces(pid_t pid);

// The process runs one of the programs (absolute paths) in our namespaces.
bool IsOurClientProcess(pid_t pid, std::initializer_list<const char*> programs);

std::optional<uid_t> OwnerOf(pid_t pid);

// The program the process runs; nothing when it cannot be told.
std::optional<std::string> ProgramOf(pid_t pid);

}  // namespace dev::net
