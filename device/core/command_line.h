// A command line as arguments: split at blanks, double quotes group.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dev::core::process {

// Blanks are spaces and tabs. A quote opens or closes a group and is not
// part of the argument, so "a b" is one argument and "" an empty one.
std::vector<std::string> SplitCommandLine(std::string_view line);

}  // namespace dev::core::process
