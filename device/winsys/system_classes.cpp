#include "device/winsys/system_classes.h"

namespace dev::winsys {

void RegisterSystemClasses() {
  for (WindowClass (*make)() :
       {DialogClass, EditClass, ComboBoxClass, ButtonClass, StaticClass, MessageBoxClass, MenuBarClass})
    RegisterSystemClass(make());
}

void NotifyParent(HWND control, WORD code) {
  Window* w = FindWindowRecord(control);
  if (!w || !w->IsChild()) return;
  SendMessage(w->parent, WM_COMMAND, static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(w->id, code))),
              reinterpret_cast<LPARAM>(control));
}

}  // namespace dev::winsys
