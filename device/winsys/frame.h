// The frame: the whole screen composed from the windows, the title bar, the
// menu bar and what is open above them, presented through the screen
// backend when it changed.
#pragma once

#include "device/winsys/canvas.h"

namespace dev::winsys {

// The frame presented last; a forced one goes out even when it is the same.
struct PresentedFrame {
  Canvas last;
  bool force = true;
};

// Presents the frame if it differs from the one presented last, or always
// after ForceFullFrame.
void PresentFrame();
void ForceFullFrame();

}  // namespace dev::winsys
