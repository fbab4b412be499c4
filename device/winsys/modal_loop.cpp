// The modal loop, shared by modal dialogs and message boxes: a nested
// message loop that ends when its dialog says so.
#include "device/winsys/dialog.h"

namespace dev::winsys {

INT_PTR RunModal(HWND dialog, HWND owner, HWND savedFocus) {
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
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  DestroyWindow(dialog);
  if (FindWindowRecord(savedFocus)) SetFocus(savedFocus);
  // Every loop outside this one must see the quit message as well.
  if (quit) PostQuitMessage(quitCode);
  return result;
}

}  // namespace dev::winsys
