// Turning the screen's input into messages, as the device's drivers and
// shell did: keys to the focus, taps and the wheel to what is drawn there,
// the help and menu keys to the shell.
#pragma once

#include "device/winsys/screen_port.h"
#include "device/winsys/window.h"

namespace dev::winsys {

void DeliverInput(const screen::InputEvent& event);

// The innermost shown window drawn at a cell (not the shell's bars), or null.
HWND WindowAt(int column, int row);

}  // namespace dev::winsys
