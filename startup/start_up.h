// The run-time start-up of Pelmora on a terminal.
#pragma once

#include <optional>
#include <string>

namespace startup {

// What the binary's network backend gives --json: the adapters' records as
// JSON, or nothing when they cannot be read. A binary without one answers
// --json with a failure.
using RecordsJson = std::optional<std::string> (*)();

// Takes the start-up's options first (--help, --version, and the modes that
// run the program without a screen: --print, --report, --json). Without
// one: checks the terminal (not one: a line on standard error and exit code
// 2), sets the locale, prepares the terminal and its signals, runs WinMain
// with the program's module, puts the terminal back and gives WinMain's
// result. A wrong option is told on standard error, exit code 2.
int RunOnTerminal(int argc, char** argv, RecordsJson recordsJson = nullptr);

}  // namespace startup
