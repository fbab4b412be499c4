// BUTTON: a push button. A tap, Enter (through the dialog manager) or Space
// when focused, or BM_CLICK, sends BN_CLICKED to the parent.
#include <algorithm>

#include "device/winsys/system_classes.h"

namespace dev::winsys {
namespace {

void Click(HWND button) { NotifyParent(button, BN_CLICKED); }

void PaintButton(const Window& w, Canvas& canvas, const CellRect& a) {
  Look look = GetFocus() == w.handle ? Look::ButtonFocused : Look::Button;
  canvas.Fill(a.column, a.row, a.width, 1, U' ', look);
  // Below two cells there is no place for both brackets, so neither is drawn.
  if (a.width >= 2) {
    canvas.Put(a.column, a.row, U'[', look);
    canvas.Put(a.column + a.width - 1, a.row, U']', look);
  }
  // The label is centred between the brackets: a width of 10 leaves room 8, so a text of 4 units
  // starts at column + 3. A longer text starts right after the bracket and is limited to the room.
  int room = std::max(0, a.width - 2);
  int length = std::min(room, static_cast<int>(w.text.size()));
  canvas.Text(a.column + 1 + (room - length) / 2, a.row, w.text, look, room);
}

LRESULT DialogCode(HWND hwnd) {
  Window* w = FindWindowRecord(hwnd);
  // The low four style bits hold the kind of button, so they are compared as a number and not
  // tested as flags.
  bool isDefault = w && (w->style & 0x0F) == BS_DEFPUSHBUTTON;
  return kButton | (isDefault ? kDefPushButton : kUndefPushButton);
}

void OnKey(HWND hwnd, WPARAM key) {
  if (key == VK_SPACE) Click(hwnd);
}

void OnTap(HWND hwnd) {
  // The focus is set before the parent hears of the click, so a handler that moves it elsewhere
  // has the last word.
  SetFocus(hwnd);
  Click(hwnd);
}

// Every WM_KEYDOWN ends here, keys other than Space included; DefWindowProc does not see them.
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE: return DialogCode(hwnd);
    case WM_KEYDOWN: OnKey(hwnd, wParam); return 0;
    case WM_LBUTTONDOWN: OnTap(hwnd); return 0;
    case BM_CLICK: Click(hwnd); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

WindowClass ButtonClass() {
  return WindowClass{.name = u"BUTTON", .proc = ButtonProc, .paint = PaintButton};
}

}  // namespace dev::winsys
