/*
 * Turns each screen event into window messages or calls to the shell's menu code. DeliverInput
 * first lets a notice take the event, then picks the handler by the event's type. An open menu
 * comes before everything else for keys, taps and the wheel, and for taps and the wheel an open
 * list comes next. What remains goes to the focus or to the window under the cell, unless that
 * window is disabled or a modal one shuts it out.
 */
#include "device/winsys/input.h"

#include <type_traits>

#include "device/winsys/classes.h"
#include "device/winsys/frame.h"
#include "device/winsys/menu_bar.h"
#include "device/winsys/message_queue.h"
#include "device/winsys/modal.h"
#include "device/winsys/notice_bar.h"
#include "device/winsys/popup.h"
#include "device/winsys/device_shell.h"
#include "device/winsys/system_classes.h"
#include "device/winsys/windows.h"

namespace dev::winsys {
namespace {

using screen::KeyCode;

// What one key press carries: the virtual key code and the character it types, 0 for a key that
// types none.
struct Stroke {
  WPARAM virtualKey = 0;
  char32_t ch = 0;
};

// A character without a key of its own travels as a packet key.
constexpr WPARAM kPacketKey = 0xE7;

Stroke StrokeOf(const screen::Key& key) {
  switch (key.code) {
    case KeyCode::Tab:
    case KeyCode::BackTab: return {VK_TAB, U'\t'};
    case KeyCode::Enter: return {VK_RETURN, U'\r'};
    case KeyCode::Escape: return {VK_ESCAPE, 0x1B};
    case KeyCode::Space: return {VK_SPACE, U' '};
    case KeyCode::Backspace: return {VK_BACK, 0x08};
    case KeyCode::Up: return {VK_UP, 0};
    case KeyCode::Down: return {VK_DOWN, 0};
    case KeyCode::Left: return {VK_LEFT, 0};
    case KeyCode::Right: return {VK_RIGHT, 0};
    case KeyCode::PageUp: return {VK_PRIOR, 0};
    case KeyCode::PageDown: return {VK_NEXT, 0};
    case KeyCode::Home: return {VK_HOME, 0};
    case KeyCode::End: return {VK_END, 0};
    case KeyCode::F1: return {VK_F1, 0};
    case KeyCode::F4: return {VK_F4, 0};
    case KeyCode::F10: return {VK_F10, 0};
    case KeyCode::Character: break;
  }
  char32_t c = key.ch;
  // Letters share the code of their capital, while the character keeps its case: 'q' gives the key
  // code of 'Q' and the character 'q'.
  if (c >= U'a' && c <= U'z') return {static_cast<WPARAM>(c - U'a' + 'A'), c};
  if ((c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return {static_cast<WPARAM>(c), c};
  if (c == U' ') return {VK_SPACE, c};
  return {kPacketKey, c};
}

void OnKey(const screen::Key& key) {
  // The menu takes every key while it is open, F1 included, so help cannot be asked for over it.
  if (MenuOpen()) return MenuKey(key);
  if (key.code == KeyCode::F1) {
    if (HWND program = ProgramWindow()) PostMessage(program, WM_HELP, 0, 0);
    return;
  }
  if (IsMenuKey(key)) {
    // One thing open at a time: the menu closes a dropped-down list.
    CancelPopup();
    return OpenMenuBarMenu();
  }
  // Keys go to the focus while it lies in the window the user works in;
  // a window below a modal one hears nothing.
  HWND active = ActiveWindow();
  HWND target = GetFocus();
  // With the focus missing or in another top-level window, the key goes to the active window
  // itself.
  if (!target || (active && TopLevelOf(target) != active)) target = active;
  if (!target || !EnabledWithParents(target)) return;
  Stroke s = StrokeOf(key);
  // BackTab became a plain Tab in StrokeOf; the shift flag set here is all that still tells them
  // apart.
  KeyModifiers mods{key.shift || key.code == KeyCode::BackTab, key.alt, key.ctrl};
  PostKey(target, key.alt ? WM_SYSKEYDOWN : WM_KEYDOWN, s.virtualKey, s.ch, mods);
}

// What a tap or the wheel may reach: nothing disabled, nothing beneath a
// running modal window.
bool Reachable(HWND hit) { return hit && EnabledWithParents(hit) && !BelowModal(TopLevelOf(hit)); }

// Column in the low word, row in the high one: column 5, row 3 gives 0x00030005. The step through
// DWORD keeps the widening to LPARAM from extending a sign.
LPARAM Position(int column, int row) {
  return static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(column, row)));
}

void OnTap(const screen::Tap& tap) {
  if (MenuOpen()) return MenuTap(tap.column, tap.row);
  // An open list takes the tap that closes it, wherever it falls.
  if (const Popup* p = CurrentPopup()) {
    if (p->rect.Contains(tap.column, tap.row))
      PostMessage(p->owner, kPopupTap, static_cast<WPARAM>(tap.row - p->rect.row), 0);
    else
      SendMessage(p->owner, kCancelMode, 0, 0);
    // The tap is used up either way, so the window beneath the list does not receive it.
    return;
  }
  if (tap.row == 0) {
    if (DoneButtonShown() && tap.column >= kDoneColumn && tap.column < kDoneColumn + kDoneWidth)
      PostMessage(ActiveWindow(), WM_COMMAND, IDOK, 0);
    return;
  }
  if (tap.row == kScreenRows - 1) return MenuBarTap(tap.column);
  // Only taps between the title row and the menu bar row get here.
  HWND hit = WindowAt(tap.column, tap.row);
  if (!Reachable(hit)) return;
  CellRect r = ScreenRect(*FindWindowRecord(hit));
  // The receiver gets cells counted from its own corner, which is what the help viewer's tap code
  // expects.
  PostMessage(hit, WM_LBUTTONDOWN, 0, Position(tap.column - r.column, tap.row - r.row));
}

void OnWheel(const screen::Wheel& wheel) {
  if (MenuOpen()) return;
  // As on the device: a positive delta (120 a notch) scrolls up.
  auto delta = static_cast<WORD>(static_cast<short>(-wheel.lines * 120));
  auto wParam = static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(0, delta)));
  // Over an open list the wheel scrolls it; elsewhere it does nothing then.
  if (const Popup* p = CurrentPopup()) {
    if (p->rect.Contains(wheel.column, wheel.row))
      PostMessage(p->owner, WM_MOUSEWHEEL, wParam,
                  Position(wheel.column - p->rect.column, wheel.row - p->rect.row));
    return;
  }
  HWND hit = WindowAt(wheel.column, wheel.row);
  if (!Reachable(hit)) return;
  CellRect r = ScreenRect(*FindWindowRecord(hit));
  PostMessage(hit, WM_MOUSEWHEEL, wParam, Position(wheel.column - r.column, wheel.row - r.row));
}

void OnStop() {
  CloseMenu();
  CancelPopup();
  PostQuitMessage(0);
}

// The handle must have a live record, as WindowAt makes sure. Children are tried from last to
// first, so of two that overlap the later one wins; with no child at the cell the window itself is
// the answer.
HWND DeepestAt(HWND handle, int column, int row) {
  Window* w = FindWindowRecord(handle);
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    Window* c = FindWindowRecord(*it);
    if (c && c->Visible() && ScreenRect(*c).Contains(column, row)) return DeepestAt(*it, column, row);
  }
  return handle;
}

}  // namespace

HWND WindowAt(int column, int row) {
  const auto& order = TopLevelOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Window* w = FindWindowRecord(*it);
    // The menu bar's window is drawn by the shell and is skipped; its row is handled through
    // MenuBarTap.
    if (w && w->Visible() && !w->windowClass->drawnByShell && w->rect.Contains(column, row))
      return DeepestAt(*it, column, row);
  }
  return nullptr;
}

void DeliverInput(const screen::InputEvent& event) {
  if (TakeAwayNotice(event)) return;
  std::visit(
      [](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        // Types not named here fall to the last branch and stop the program, so a new kind of
        // event needs a branch of its own.
        if constexpr (std::is_same_v<E, screen::Key>)
          OnKey(e);
        else if constexpr (std::is_same_v<E, screen::Tap>)
          OnTap(e);
        else if constexpr (std::is_same_v<E, screen::Wheel>)
          OnWheel(e);
        else if constexpr (std::is_same_v<E, screen::Redraw>)
          ForceFullFrame();
        else
          OnStop();
      },
      event);
}

}  // namespace dev::winsys
