// The frame: the whole screen composed from the windows, the title bar, the
// menu bar and what is open above them, presented through the screen
// backend when it changed.
#pragma once

namespace dev::winsys {

// Presents the frame if it differs from the one presented last, or always
// after ForceFullFrame.
void PresentFrame();
void ForceFullFrame();
void ResetFrame();

}  // namespace dev::winsys
