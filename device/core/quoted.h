// A value from outside (an argument, an environment variable, a path) as a
// message to the user shows it.
#pragma once

#include <string>
#include <string_view>

namespace dev::core {

// Quoted, every byte that is not printable ASCII as \xNN, so that no value
// can drive the terminal the message reaches.
std::string Quoted(std::string_view value);

}  // namespace dev::core
