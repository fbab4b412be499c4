// Processes of a client, as the system's user sees them under the roots'
// proc. Another network or mount namespace has interfaces and files of its
// own that merely share our names: only a process in both of ours is ours
// to ask.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "device/net/system_roots.h"

namespace dev::net {

bool SharesOurNamespaces(const SystemRoots& roots, pid_t pid);

// The process runs the named program from one of the program folders, in
// our namespaces.
bool IsOurClientProcess(const SystemRoots& roots, pid_t pid, const char* program);

std::optional<uid_t> OwnerOf(const SystemRoots& roots, pid_t pid);

// The program the process runs; nothing when it cannot be told.
std::optional<std::string> ProgramOf(const SystemRoots& roots, pid_t pid);

}  // namespace dev::net
