/*
 * Drains ncurses's waiting input without blocking, sorting each item into mouse, resize or key,
 * until one makes a device event or nothing is left.
 */
#include "device/term/terminal_input.h"

#include <curses.h>

#include "device/term/mouse.h"

namespace dev::term {
namespace {

std::optional<Input> ReadNow() {
  // Relies on the session's nodelay: with no input waiting, wget_wch gives ERR at once instead of
  // blocking.
  wint_t c = 0;
  int result = wget_wch(stdscr, &c);
  if (result == ERR) return std::nullopt;
  return Input{result == KEY_CODE_YES, static_cast<int>(c)};
}

void PushBack(Input in) {
  // Key codes and characters share numbers (258 is KEY_DOWN and also U+0102), so each kind goes
  // back by its own call.
  if (in.isKeyCode) {
    ungetch(in.value);
  } else {
    unget_wch(static_cast<wchar_t>(in.value));
  }
}

std::optional<screen::InputEvent> Mouse(Placement where) {
  MEVENT event{};
  if (getmouse(&event) != OK) return std::nullopt;
  if (event.bstate & BUTTON1_PRESSED) return FromMouse(event.x, event.y, MouseAction::Press, where);
  if (event.bstate & BUTTON4_PRESSED) return FromMouse(event.x, event.y, MouseAction::WheelUp, where);
  if (event.bstate & BUTTON5_PRESSED)
    return FromMouse(event.x, event.y, MouseAction::WheelDown, where);
  return std::nullopt;
}

}  // namespace

std::optional<screen::InputEvent> ReadWaitingEvent(Placement where,
                                                   const std::vector<ExtendedKey>& extended) {
  while (std::optional<Input> in = ReadNow()) {
    if (in->isKeyCode && in->value == KEY_MOUSE) {
      if (auto event = Mouse(where)) return event;
      // Returning nothing here would let WaitInput sleep in poll while later input sits in
      // ncurses's own queue, which poll cannot see.
      continue;
    }
    if (in->isKeyCode && in->value == KEY_RESIZE) return screen::Redraw{};
    std::optional<Decoded> decoded = DecodeKey(*in, InputSource{ReadNow, PushBack}, extended);
    if (!decoded) continue;
    if (const auto* key = std::get_if<screen::Key>(&*decoded)) return *key;
    const MouseReport& mouse = std::get<MouseReport>(*decoded);
    if (auto event = FromMouse(mouse.column, mouse.row, mouse.action, where)) return event;
  }
  return std::nullopt;
}

}  // namespace dev::term
