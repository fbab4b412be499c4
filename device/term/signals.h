// The signals a terminal program answers.
//
// Every signal whose default is to end the process (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, the real-time signals, ...)
// ends it as a normal end (exit code 1) from its handler, whatever it waits
// on: its children's process groups ended, its registry sockets removed,
// the terminal put back. SIGTSTP, SIGTTIN and SIGTTOU stop it with the
// terminal put back first; SIGCONT asks for the screen to be taken up again
// and drawn whole. Stopped, even in the background, an ending signal and
// a SIGCONT end it. SIGWINCH redraws it. A crash puts the terminal back
// before the process dies of it.
//
// The end is the handler's own, not a flag for a loop to find: a call may
// block where no loop looks (a read of a FIFO, a child, a library's wait),
// and nothing the program holds needs undoing that the end does not undo;
// what the end needs (the terminal's bytes and modes, the children's
// groups, the socket paths) is kept as plain data from the moment it comes
// into being. A stop is the handler's own too, for the same reason; taking
// the screen up again needs ncurses, so that is left to the next frame or
// wait for input.
#pragma once

#include <termios.h>

#include <string_view>

namespace dev::term::signals {

// Installs the handlers for ending, stopping, continuing and resizing
// (before ncurses starts, so that it leaves them to us).
void InstallHandlers();

// Readable after a SIGWINCH or a SIGCONT.
int WakeDescriptor();

// Whether the terminal was resized since the last call; empties the wake
// descriptor.
bool TakeResize();

// Whether the process was continued since the last call (after a stop, or
// by a SIGCONT alone): the terminal is to be taken up again, and the screen
// drawn whole. From then on a stop puts the terminal back again.
bool TakeContinued();

// From now on an end by signal or a crash writes these bytes to the
// terminal and puts back these terminal modes, and so does a stop; at most
// 1 KiB of the bytes is kept. Also installs the crash handlers (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP), which then die of the signal
// as they would have.
void ArmTerminalRestore(std::string_view restoreBytes, const termios& modes);

// The terminal is back to normal; an end from now on has nothing to undo.
void DisarmTerminalRestore();

}  // namespace dev::term::signals
