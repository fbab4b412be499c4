// The modal loop, shared by modal dialogs and message boxes: a nested
// message loop that ends when its dialog says so.
#include "device/winsys/dialog.h"
#include "device/winsys/modal.h"
#include "device/winsys/device_shell.h"

namespace dev::winsys {
namespace {

// The focus goes back where it was if that window is on top again, else
// to the window that now is.
void GiveFocusBack(HWND savedFocus) {
  HWND active = ActiveWindow();
  if (CanTakeFocus(savedFocus) && TopLevelOf(savedFocus) == active)
    SetFocus(savedFocus);
  else if (active && !WithinWindow(GetFocus(), active))
    SetFocus(active);
}

}  // namespace

INT_PTR RunModal(HWND dialog, HWND owner, HWND savedFocus) {
  // Above everything, with the keys, until it ends.
  EnterModal(dialog);
  if (!WithinWindow(GetFocus(), dialog)) SetFocus(dialog);
  Window* o = FindWindowRecord(owner);
  bool ownerWasEnabled = o && o->Enabled();
  if (o) EnableWindow(owner, FALSE);
  bool quit = false;
  int quitCode = 0;
  for (;;) {
    Window* w = FindWindowRecord(dialog);
    if (!w || w->dialog->ended) break;
    MSG msg;
    BOOL got = GetMessage(&msg, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (got < 0) break;
    if (!IsDialogMessage(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  Window* w = FindWindowRecord(dialog);
  INT_PTR result = w && w->dialog->ended ? w->dialog->result : 0;
  // The owner comes back before the dialog goes, so that the focus has a
  // place to return to.
  LeaveModal(dialog);
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  DestroyWindow(dialog);
  GiveFocusBack(savedFocus);
  // Every loop outside this one must see the quit message as well.
  if (quit) PostQuitMessage(quitCode);
  return result;
}

}  // namespace dev::winsys
