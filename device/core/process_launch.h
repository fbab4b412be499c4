// Starting a program detached from this one: no shell, its own session,
// standard streams on /dev/null, never waited for and never left a zombie.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dev::core::process {

// The file a name refers to as execvp would find it: a name with a slash as
// it stands, otherwise the first executable regular file on PATH.
std::optional<std::string> FindProgram(const std::string& name);

// Starts the program at path with these arguments (arguments[0] is its own
// name). True once the program runs; false when it could not be started.
bool LaunchDetached(const std::string& path, const std::vector<std::string>& arguments);

}  // namespace dev::core::process
