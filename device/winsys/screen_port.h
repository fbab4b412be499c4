// What a screen backend provides to the window system. Exactly one backend
// is linked into a binary: device/term (a real terminal) or device/sim (a
// headless screen driven by a script).
#pragma once

#include <string_view>
#include <variant>

#include "device/winsys/canvas.h"
#include "platform/core.h"

namespace dev::screen {

enum class KeyCode {
  Character,  // ch holds it
  Tab,
  BackTab,    // Shift+Tab
  Enter,
  Escape,
  Space,
  Backspace,
  Up,
  Down,
  Left,
  Right,
  PageUp,
  PageDown,
  Home,
  End,
  F1,         // help
  F4,         // open a drop-down list
  F10,        // open the menu bar's menu
};

struct Key {
  KeyCode code = KeyCode::Character;
  char32_t ch = 0;
  bool shift = false;
  bool alt = false;   // Alt+Down opens a drop-down list, Alt+F the menu
  bool ctrl = false;
};

// A stylus tap at a cell of the device screen (not of the terminal).
struct Tap {
  int column = 0;
  int row = 0;
};

// The mouse wheel over a cell of the device screen; lines > 0 scrolls down.
struct Wheel {
  int column = 0;
  int row = 0;
  int lines = 0;
};

// The whole screen must be drawn again (the terminal was resized or
// cleared, or the instance was brought forward).
struct Redraw {};

// The program is to end as after the quit message (a terminating signal).
struct Stop {};

using InputEvent = std::variant<Key, Tap, Wheel, Redraw, Stop>;

// Shows a finished frame. The backend may draw only what changed since the
// frame before.
void Present(const winsys::Canvas& frame);

// Blocks until the next input arrives.
InputEvent WaitInput();

// A message box has opened; the headless backend records it, the terminal
// ignores it.
void NoteMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption,
                    unsigned style);

}  // namespace dev::screen
