// The dialog manager's keys: Tab and Shift+Tab between the controls with a
// tab stop, Enter to the focused push button or else OK, Esc as cancel;
// every other message of the dialog goes to its window as it is.
#include <vector>

#include "device/winsys/dialog.h"
#include "device/winsys/system_classes.h"

namespace dev::winsys {
namespace {

std::vector<HWND> TabStops(HWND dialog) {
  std::vector<HWND> stops;
  for (HWND c : FindWindowRecord(dialog)->children)
    if (Window* w = FindWindowRecord(c); w && w->Visible() && w->Enabled() && (w->style & WS_TABSTOP))
      stops.push_back(c);
  return stops;
}

void MoveFocus(HWND dialog, HWND focus, bool backwards) {
  std::vector<HWND> stops = TabStops(dialog);
  if (stops.empty()) return;
  int n = static_cast<int>(stops.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (stops[static_cast<size_t>(i)] == focus) at = i;
  int next = backwards ? (at <= 0 ? n - 1 : at - 1) : (at + 1) % n;
  SetFocus(stops[static_cast<size_t>(next)]);
}

void Command(HWND dialog, WORD id) {
  SendMessage(dialog, WM_COMMAND, id, reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// True when the key was the dialog manager's.
bool NavigationKey(HWND dialog, MSG& msg) {
  HWND focus = GetFocus();
  if (!WithinWindow(focus, dialog)) focus = nullptr;
  LRESULT code = focus ? SendMessage(focus, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)) : 0;
  switch (msg.wParam) {
    case VK_TAB:
      if (code & kWantTab) return false;
      MoveFocus(dialog, focus, GetKeyState(VK_SHIFT) < 0);
      return true;
    case VK_RETURN:
      if (code & kWantAllKeys) return false;
      if (code & (kDefPushButton | kUndefPushButton))
        SendMessage(focus, BM_CLICK, 0, 0);
      else
        Command(dialog, IDOK);
      return true;
    case VK_ESCAPE:
      if (code & kWantAllKeys) return false;
      Command(dialog, IDCANCEL);
      return true;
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
