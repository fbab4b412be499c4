// The dialog manager's keys: Tab and Shift+Tab between the controls with a
// tab stop, and the arrows as well from a control that has no use for them
// (a button), as a handheld's direction pad moves on; Esc as cancel; every
// other message of the dialog goes to its window as it is.
//
// Enter is the terminal's key that confirms: a control that asks for it
// (a drop-down list) takes it, on a push button it presses the button, and
// elsewhere it presses the title bar's "ok" when the dialog shows one. A
// dialog without a visible "ok" (the working screen) hears nothing of it, so
// that confirming a choice never ends anything that asked for no Done.
#include "device/winsys/dialog.h"
#include "device/winsys/device_shell.h"
#include "device/winsys/system_classes.h"

namespace dev::winsys {
namespace {

void Command(HWND dialog, WORD id) {
  SendMessage(dialog, WM_COMMAND, id, reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Each handler: true when the key was the dialog manager's, false when the
// focused control asked for it (its dialog code).

bool MoveKey(HWND dialog, HWND focus, bool wanted, bool backwards) {
  if (wanted) return false;
  if (HWND next = NextTabStop(dialog, focus, backwards)) SetFocus(next);
  return true;
}

bool EnterKey(HWND dialog, HWND focus, LRESULT code) {
  if (code & kWantAllKeys) return false;
  if (code & (kDefPushButton | kUndefPushButton))
    SendMessage(focus, BM_CLICK, 0, 0);
  else if (ShowsDoneButton(dialog))
    Command(dialog, IDOK);
  return true;
}

bool EscapeKey(HWND dialog, LRESULT code) {
  if (code & kWantAllKeys) return false;
  Command(dialog, IDCANCEL);
  return true;
}

bool NavigationKey(HWND dialog, MSG& msg) {
  HWND focus = GetFocus();
  if (!WithinWindow(focus, dialog)) focus = nullptr;
  LRESULT code = focus ? SendMessage(focus, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) : 0;
  const bool wantsArrows = (code & kWantArrows) != 0;
  switch (msg.wParam) {
    case VK_TAB: return MoveKey(dialog, focus, (code & kWantTab) != 0, GetKeyState(VK_SHIFT) < 0);
    case VK_LEFT:
    case VK_UP: return MoveKey(dialog, focus, wantsArrows, true);
    case VK_RIGHT:
    case VK_DOWN: return MoveKey(dialog, focus, wantsArrows, false);
    case VK_RETURN: return EnterKey(dialog, focus, code);
    case VK_ESCAPE: return EscapeKey(dialog, code);
    default: return false;
  }
}

}  // namespace
}  // namespace dev::winsys

using namespace dev::winsys;

BOOL IsDialogMessage(HWND hDlg, MSG* lpMsg) {
  if (!lpMsg || !FindWindowRecord(hDlg) || !WithinWindow(lpMsg->hwnd, hDlg)) return FALSE;
  if (lpMsg->message == WM_KEYDOWN && NavigationKey(hDlg, *lpMsg)) return TRUE;
  TranslateMessage(lpMsg);
  DispatchMessage(lpMsg);
  return TRUE;
}
