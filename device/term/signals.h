// The signals a terminal program answers. SIGINT, SIGTERM and SIGHUP end
// it as a normal end (exit code 1) from their handler, whatever it waits
// on: its children's process groups ended, its registry sockets removed,
// the terminal put back. SIGWINCH redraws it. A crash puts the terminal
// back before the process dies of it.
//
// The end is the handler's own, not a flag for a loop to find: a call may
// block where no loop looks (a read of a FIFO, a child, a library's wait),
// and nothing the program holds needs undoing that the end does not undo;
// what the end needs (the terminal's bytes and modes, the children's
// groups, the socket paths) is kept as plain data from the moment it comes
// into being.
#pragma once

#include <termios.h>

#include <string_view>

namespace dev::term::signals {

// Installs the handlers for ending and resizing (before ncurses starts, so
// that it leaves SIGWINCH to us).
void InstallEndAndResize();

// Readable after a SIGWINCH.
int WakeDescriptor();

// Whether the terminal was resized since the last call; empties the wake
// descriptor.
bool TakeResize();

// From now on an end by signal or a crash writes these bytes to the
// terminal and puts back these terminal modes; at most 1 KiB of the bytes
// is kept. Also installs the crash handlers (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGTRAP), which then die of the signal as they would
// have.
void ArmTerminalRestore(std::string_view restoreBytes, const termios& modes);

// The terminal is back to normal; an end from now on has nothing to undo.
void DisarmTerminalRestore();

}  // namespace dev::term::signals
