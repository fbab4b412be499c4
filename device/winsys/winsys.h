// The window system's own entry points beside the platform's functions: the
// start-up names the module's resources, tests reset the whole state and
// look at the frame as it would be presented.
//
// MAP of device/winsys (start reading at message_queue.cpp, GetMessage):
//   state          everything the window system remembers, one State that a
//                  reset replaces whole; control_state, what controls keep
//   window_table   every window behind a generation-counted handle
//   classes        the program's classes and the system's own (system_classes)
//   windows        creation, destruction, text, default processing; focus;
//                  find_window, FindWindow across instances (device/core)
//   resources      modules named by the start-up, resources, icons
//   message_queue  posted messages, the quit message, the loop; when the queue
//                  is empty: frame (compose, present) and input (keys to the
//                  focus, taps and the wheel to what is drawn there)
//   dialog         templates to windows in cells; modal_loop, dialog_keys
//   modal          running modal windows stay on top with the keys
//   controls       edit_control, combo_box, push_button, static_text;
//                  scroll_bar, drawn by fields and message boxes
//   device_shell   title bar, framing, Done button, busy_mark; menu_bar
//                  and notice_bar, the device's notice on its row;
//                  message_box; text_wrap breaks lines at blanks
//   popup          an open drop-down list above everything
//   help_viewer    the shell's help viewer, the device's answer to a start
//                  of its help program (help_file finds the file,
//                  help_document reads its HTML through html_library)
// Everything draws into a canvas (canvas.h) of 80 x 24 cells. Nothing here
// knows a terminal: frames go out and input comes in through
// screen_port.h, whichever backend is linked (device/term, device/sim/screen).
#pragma once

#include "device/winsys/canvas.h"
#include "platform/core.h"

namespace dev::winsys {

// The instance handle of a module whose resources are in this table; the
// same table always gives the same handle.
HINSTANCE ModuleHandle(const RESOURCETABLE& resources);

// Puts the whole state back as at the start (state.h): windows, classes,
// queued messages, menu bars, modules, help folders and the rest, so that
// one test process can run several sessions.
void ResetForTest();

// The screen as the window system would present it now.
Canvas ComposeFrame();

}  // namespace dev::winsys
