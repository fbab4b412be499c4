// The shell's help viewer, the device's own answer to a start of its help
// program: the help file shown full screen above every window, with a
// Done button and an empty menu bar, scrolled by the arrows, the page keys,
// Home, End and the wheel, and closed by Esc, q, Enter or "ok", which gives
// the screen back as it was. Nothing below it hears a key or a tap
// meanwhile; a new start while it is open shows the file anew from the top.
#pragma once

#include <string_view>

#include "device/winsys/window.h"

namespace dev::winsys {

// The name the device's help program is started by.
inline constexpr char16_t kHelpProgramName[] = u"PegHelp.exe";

// Opens (or shows anew) the viewer on the help file the command line names.
void OpenHelpViewer(std::u16string_view commandLine);

// The viewer while it is open, or null.
HWND HelpViewer();

}  // namespace dev::winsys
