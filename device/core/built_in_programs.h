// Programs the device answers itself: starting one of these names runs the
// device's own handler in this process instead of a program of the machine
// (the shell's help viewer, which the window system provides).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace dev::core::process {

using BuiltInProgram = std::function<void(std::u16string_view commandLine)>;

// Names compare as the device's file names do, without regard to ASCII
// letter case. A later program of the same name takes the earlier's place.
void ProvideProgram(std::u16string name, BuiltInProgram program);

// Runs the program of that name with the command line; false when the
// device has none of that name.
bool RunBuiltIn(std::u16string_view name, std::u16string_view commandLine);

}  // namespace dev::core::process
