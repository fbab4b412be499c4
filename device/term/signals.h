// The signals a terminal program answers: SIGINT, SIGTERM and SIGHUP end it
// as a normal end, SIGWINCH redraws it, and a crash puts the terminal back
// before the process dies.
#pragma once

#include <termios.h>

#include <string_view>

namespace dev::term::signals {

// Installs the handlers for ending and resizing (before ncurses starts, so
// that it leaves SIGWINCH to us).
void InstallStopAndResize();

// Readable after any of those signals arrived.
int WakeDescriptor();

// True from the first ending signal on, for good: every modal loop that
// asks afterwards is told to end as well.
bool StopRequested();

// Whether the terminal was resized since the last call; empties the wake
// descriptor.
bool TakeResize();

// On SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and SIGTRAP: writes these
// bytes to the terminal, puts back these terminal modes, then dies of the
// signal as it would have. The bytes are copied; at most 1 KiB is kept.
void InstallCrashRestore(std::string_view restoreBytes, const termios& modes);

// The terminal is back to normal; a crash from now on has nothing to undo.
void ClearCrashRestore();

}  // namespace dev::term::signals
