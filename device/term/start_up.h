// The run-time start-up of Pelmora on a terminal.
#pragma once

namespace dev::term {

// Checks the terminal (not one: a line on standard error and exit code 2),
// sets the locale, prepares the terminal and its signals, runs WinMain with
// the program's module, puts the terminal back and gives WinMain's result.
int RunOnTerminal(int argc, char** argv);

}  // namespace dev::term
