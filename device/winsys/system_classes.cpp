/*
 * Registers the window system's own classes, provides the help viewer as a program, and passes
 * control notifications to parents.
 */
#include "device/winsys/system_classes.h"

#include "device/core/built_in_programs.h"
#include "device/winsys/help_viewer.h"

namespace dev::winsys {

void RegisterSystemClasses() {
  for (WindowClass (*make)() : {DialogClass, EditClass, ComboBoxClass, ButtonClass, StaticClass,
                                MessageBoxClass, MenuBarClass, HelpViewerClass})
    RegisterSystemClass(make());
  core::process::ProvideProgram(kHelpProgramName, OpenHelpViewer);
}

void NotifyParent(HWND control, WORD code) {
  Window* w = FindWindowRecord(control);
  if (!w || !w->IsChild()) return;
  // The id is the low word, the code the high one. The DWORD cast keeps a code from 0x8000 up from
  // being sign-extended into a wider WPARAM.
  SendMessage(w->parent, WM_COMMAND, static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(w->id, code))),
              reinterpret_cast<LPARAM>(control));
}

}  // namespace dev::winsys
