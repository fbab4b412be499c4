// The modal windows now running, innermost last, and the rule that keeps
// them above the rest: a window created or raised while one runs goes
// beneath it unless that modal window owns it, and a window beneath a
// running modal one takes neither the focus, the keys nor taps.
#pragma once

#include "device/winsys/window.h"

namespace dev::winsys {

// A modal loop starts for the window: it comes to the top.
void EnterModal(HWND window);
void LeaveModal(HWND window);

// True when a running modal window must stay above this top-level window:
// one that does not own it and was not entered before it.
bool BelowModal(HWND topLevel);

// Puts a top-level window, with the windows it owns, as high as the
// running modal windows allow.
void Raise(HWND topLevel);

}  // namespace dev::winsys
