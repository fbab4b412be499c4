// The window system's own entry points beside the platform's functions: the
// start-up names the module's resources, tests reset the whole state and
// look at the frame as it would be presented.
#pragma once

#include "device/winsys/canvas.h"
#include "platform/core.h"

namespace dev::winsys {

// The instance handle of a module whose resources are in this table; the
// same table always gives the same handle.
HINSTANCE ModuleHandle(const RESOURCETABLE& resources);

// Destroys every window, class, queued message, menu bar and shell state,
// so that one test process can run several sessions.
void ResetForTest();

// The screen as the window system would present it now.
Canvas ComposeFrame();

}  // namespace dev::winsys
