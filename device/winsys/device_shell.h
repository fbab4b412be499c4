// The device shell around the windows: the title bar on row 0 with its Done
// button, and which window the user is working in.
#pragma once

#include "device/winsys/canvas.h"
#include "device/winsys/window.h"

namespace dev::winsys {

// The topmost shown top-level window, the one the user works in; null when
// there is none.
HWND ActiveWindow();

// True when the window the user works in asked for a Done button and has
// not hidden it.
bool DoneButtonShown();

// True when this top-level window asked for a Done button and has not
// hidden it (the title bar shows it while the window is the active one).
bool ShowsDoneButton(HWND topLevel);

// True when the topmost window framed by the shell asked for an empty menu
// bar.
bool MenuBarEmptied();

// Where the Done button stands on the title bar: "ok" with a blank on each
// side, at the bar's right end, so that it shows as a button and a tap on
// any of its cells takes.
inline constexpr int kDoneColumn = kScreenColumns - 4;
inline constexpr int kDoneWidth = 4;

// Rows between the title bar and the menu bar.
inline constexpr int kFirstWorkRow = 1;
inline constexpr int kWorkRows = kScreenRows - 2;

void PaintTitleBar(Canvas& canvas);

}  // namespace dev::winsys
