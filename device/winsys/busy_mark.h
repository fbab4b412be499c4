// The device's busy mark, the way a handheld shows its wait cursor: on the
// title bar, just left of the Done button, while a call that has lasted a
// moment still blocks (device/core/busy.h). It is presented the moment it
// comes or goes, from inside the call, so the screen never looks hung.
#pragma once

#include "device/winsys/canvas.h"

namespace dev::winsys {

inline constexpr std::u16string_view kBusyMark = u" Please wait... ";

void PaintBusyMark(Canvas& canvas);

}  // namespace dev::winsys
