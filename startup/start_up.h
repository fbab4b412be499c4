// The run-time start-up of Pelmora on a terminal.
#pragma once

#include <optional>
#include <string>

namespace startup {

// The adapters' records as one text, or nothing when they cannot be read.
using RecordsText = std::optional<std::string> (*)();

// What the binary's network backend gives --json and --metrics. A binary
// without one answers them with a failure.
struct RecordWriters {
  RecordsText json = nullptr;
  RecordsText metrics = nullptr;
};

// Takes the start-up's options first (--help, --version, and the modes that
// run the program without a screen: --print, --report, --json, --metrics).
// Without one: checks the terminal (not one: a line on standard error and
// exit code 2), sets the locale, prepares the terminal and its signals,
// runs WinMain with the program's module, puts the terminal back and gives
// WinMain's result. A wrong option is told on standard error, exit code 2.
int RunOnTerminal(int argc, char** argv, RecordWriters records = {});

}  // namespace startup
