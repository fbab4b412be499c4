// The device's notice (device/core/notice.h) on the menu bar's row, right
// of the bar's buttons: the row holds nothing else there, so no field and
// no button is covered, and the title bar keeps naming the program, its
// Done button and the busy mark. A notice too long for the row is cut.
#pragma once

#include "device/winsys/canvas.h"
#include "device/winsys/screen_port.h"

namespace dev::winsys {

void PaintNotice(Canvas& canvas);

// The cells a notice's text has on the row beside the shown bar's buttons;
// a longer one is cut.
int NoticeRoom();

// A key or tap while a notice shows takes it away and goes no further, so
// that the key pressed to put a notice away never starts what the user has
// not looked at (Esc, for one, could end the program). True when it did.
bool TakeAwayNotice(const screen::InputEvent& event);

}  // namespace dev::winsys
