// The keyboard focus: one window of the whole screen.
#pragma once

#include "platform/core.h"

namespace dev::winsys {

// Drops the focus without telling anyone (its window is going away).
void ForgetFocus();

// A control that holds the focus was hidden or disabled: the focus moves to
// the next control of its dialog that can take it, or to the dialog, so
// that the keys never go to what cannot be seen or used.
void MoveFocusOff(HWND control);

}  // namespace dev::winsys
