// Processes of a client, as the system's user sees them under the roots'
// proc. Another network or mount namespace has interfaces and files of its
// own that merely share our names: only a process in both of ours is ours
// to ask.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/net/client_command.h"
#include "device/net/system_roots.h"

namespace dev::net {

bool SharesOurNamespaces(const SystemRoots& roots, pid_t pid);

// The process runs the named program from one of the program folders, in
// our namespaces: its executable is that file, or the file the program's
// name links to (a multi-call binary such as busybox) while its command
// line calls it by the program's name, as such a binary tells which
// program to be.
bool IsOurClientProcess(const SystemRoots& roots, pid_t pid, const char* program);

// The named program's file in each program folder, and where each leads:
// found once for a look through every process.
struct ClientProgram {
  const char* name;
  std::vector<std::pair<std::string, std::optional<std::string>>> files;  // the path, its target
};
ClientProgram ClientProgramIn(const SystemRoots& roots, const char* program);
bool IsOurClientProcess(const SystemRoots& roots, pid_t pid, const ClientProgram& program);

std::optional<uid_t> OwnerOf(const SystemRoots& roots, pid_t pid);

// A daemon of the system's user that runs the named program in our
// namespaces, as far as this user may tell: by IsOurClientProcess and
// OwnerOf where the user may look into it (the system's user, or one with
// the right to trace it). Another user may not read a process's program
// or namespaces, only what any user may: there its command line must call
// the program by its name, its status name the system's user, and its
// net/dev be our network namespace's; its mount namespace cannot be told.
bool IsSystemsDaemon(const SystemRoots& roots, pid_t pid, const char* program);

// The program the process runs; nothing when it cannot be told.
std::optional<std::string> ProgramOf(const SystemRoots& roots, pid_t pid);

// The process a pid file names: one decimal number on its first line.
std::optional<pid_t> PidInFile(const std::string& path);

// Its argument vector as proc shows it; empty when it cannot be read.
Command CommandLineOf(const SystemRoots& roots, pid_t pid);

// The arguments after the program's name: after argv[0], or after the
// name given to a multi-call binary called by its own name ("busybox
// udhcpc -i eth0").
size_t FirstArgument(const Command& argv, const char* program);

}  // namespace dev::net
