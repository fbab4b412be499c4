// The keyboard focus: one window of the whole screen.
#pragma once

#include "platform/core.h"

namespace dev::winsys {

// Drops the focus without telling anyone (its window is going away).
void ForgetFocus();

}  // namespace dev::winsys
