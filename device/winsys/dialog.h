// Dialogs inside the window system: creation from a plan (made from a
// template or for a message box), the dialog class's procedure and the modal
// loop.
#pragma once

#include <string>
#include <vector>

#include "device/winsys/window.h"

namespace dev::winsys {

struct DialogControl {
  std::u16string className;
  std::u16string text;
  DWORD style = 0;
  int id = 0;
  CellRect rect;  // from the dialog's client origin
};

struct DialogPlan {
  const WindowClass* windowClass = nullptr;
  std::u16string title;
  DWORD style = 0;
  HWND parentOrOwner = nullptr;
  CellRect rect;
  DLGPROC proc = nullptr;
  std::vector<DialogControl> controls;
  ControlState content;  // the dialog window's own state (a message box's text)
  LPARAM param = 0;
};

// Creates the dialog and its controls in order, runs WM_INITDIALOG with the
// parameter, gives the focus to the first control that takes it and shows
// the dialog when its style says so; null when a control's class is unknown
// or the dialog was destroyed during its initialisation.
HWND CreateDialogFrom(DialogPlan plan);

// The nested loop of a modal dialog: the owner is disabled meanwhile, the
// focus returns to savedFocus afterwards and the owner to its state; a quit
// message seen inside ends the loop and is posted again. The result given
// to EndDialog, or 0 when the dialog ended otherwise.
INT_PTR RunModal(HWND dialog, HWND owner, HWND savedFocus);

// The procedure of every dialog class: the dialog's own procedure first,
// the dialog manager's default handling for what it leaves.
LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The control that takes the focus first: the first visible, enabled
// control with a tab stop, else the first visible one; null when none.
HWND FirstFocusControl(HWND dialog);

// The visible, enabled control with a tab stop that follows (or precedes)
// from in the dialog's order, round the end; never from itself. From the
// first (or last) when from is not a control of the dialog; null when none.
HWND NextTabStop(HWND dialog, HWND from, bool backwards);

// True when the window is shown and enabled, with all its parents.
bool CanTakeFocus(HWND window);

}  // namespace dev::winsys
