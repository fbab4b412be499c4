#include "device/winsys/focus.h"

#include "device/winsys/dialog.h"
#include "device/winsys/modal.h"
#include "device/winsys/state.h"

namespace dev::winsys {
namespace {

// The dialog that holds a control remembers it, to give the focus back
// when the dialog is active again.
void Remember(HWND control) {
  Window* top = FindWindowRecord(TopLevelOf(control));
  if (top && top->dialog && top->handle != control) top->dialog->lastFocus = control;
}
}  // namespace

void ForgetFocus() { Current().focus = nullptr; }

void MoveFocusOff(HWND control) {
  Window* w = FindWindowRecord(control);
  if (!w || !w->IsChild() || !WithinWindow(GetFocus(), control)) return;
  HWND dialog = w->parent;
  HWND next = NextTabStop(dialog, control, false);
  if (!next) next = FirstFocusControl(dialog);  // no tab stop left
  SetFocus(next ? next : dialog);
}

}  // namespace dev::winsys

using namespace dev::winsys;

HWND GetFocus(void) { return IfAlive(Current().focus); }

HWND SetFocus(HWND hWnd) {
  HWND old = GetFocus();
  if (hWnd && !FindWindowRecord(hWnd)) return nullptr;
  if (hWnd == old) return old;
  // Beneath a running modal window the focus cannot go; the dialog keeps
  // the control for when it is on top again.
  if (hWnd && BelowModal(TopLevelOf(hWnd))) {
    Remember(hWnd);
    return nullptr;
  }
  Current().focus = hWnd;
  if (old) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  if (hWnd && Current().focus == hWnd && FindWindowRecord(hWnd)) {
    Remember(hWnd);
    SendMessage(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return old;
}
