/*
 * Sorts one input unit into a key code, a character or an Esc, and after an Esc reads on through
 * the source until a key or mouse report is complete or the burst ends. DecodeKey is the way in,
 * and AfterEscape chooses between the sequence parsers and the plain lookups. Units read for a
 * sequence that turns out to name nothing are used up; only a second Esc is pushed back.
 */
#include "device/term/key_decoder.h"

#include <curses.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace dev::term {
namespace {

using screen::Key;
using screen::KeyCode;

constexpr int kEscape = 27;

Key Plain(KeyCode code) { return Key{code, 0, false, false, false}; }

// The codes ncurses names are matched first. Extended codes are known only at run time, so they
// cannot be case labels and are searched in the list, where the first match wins.
std::optional<Key> FromKeyCode(int code, const std::vector<ExtendedKey>& extended) {
  switch (code) {
    case KEY_BTAB:      return Key{KeyCode::BackTab, 0, true, false, false};
    case KEY_ENTER:     return Plain(KeyCode::Enter);
    case KEY_BACKSPACE: return Plain(KeyCode::Backspace);
    case KEY_UP:        return Plain(KeyCode::Up);
    case KEY_DOWN:      return Plain(KeyCode::Down);
    case KEY_LEFT:      return Plain(KeyCode::Left);
    case KEY_RIGHT:     return Plain(KeyCode::Right);
    // The curses codes for scrolling backward and forward are taken as Shift+Up and Shift+Down.
    case KEY_SR:        return Key{KeyCode::Up, 0, true, false, false};
    case KEY_SF:        return Key{KeyCode::Down, 0, true, false, false};
    case KEY_SLEFT:     return Key{KeyCode::Left, 0, true, false, false};
    case KEY_SRIGHT:    return Key{KeyCode::Right, 0, true, false, false};
    case KEY_PPAGE:     return Plain(KeyCode::PageUp);
    case KEY_NPAGE:     return Plain(KeyCode::PageDown);
    case KEY_HOME:      return Plain(KeyCode::Home);
    case KEY_END:       return Plain(KeyCode::End);
    case KEY_F(1):      return Plain(KeyCode::F1);
    case KEY_F(4):      return Plain(KeyCode::F4);
    case KEY_F(10):     return Plain(KeyCode::F10);
  }
  for (const ExtendedKey& e : extended)
    if (e.code == code) return e.key;
  return std::nullopt;
}

// Tab, Enter and Backspace must be matched before the Ctrl range, as 8, 9, 10 and 13 lie inside 1
// to 26. Ctrl+H, Ctrl+I, Ctrl+J and Ctrl+M therefore come out as those keys.
std::optional<Key> FromCharacter(int c) {
  switch (c) {
    case '\t':          return Plain(KeyCode::Tab);
    case '\r':
    case '\n':          return Plain(KeyCode::Enter);
    case ' ':           return Key{KeyCode::Space, U' ', false, false, false};
    case 8:
    case 127:           return Plain(KeyCode::Backspace);
  }
  // 3 becomes 'a' + 3 - 1, which is 'c' with ctrl set.
  if (c >= 1 && c <= 26) return Key{KeyCode::Character, static_cast<char32_t>('a' + c - 1), false, false, true};
  // What is left of the control characters, such as 0, 28 to 31 and 0x80 to 0x9F, is no key.
  if (c < 32 || (c >= 0x80 && c < 0xA0)) return std::nullopt;
  return Key{KeyCode::Character, static_cast<char32_t>(c), false, false, false};
}

// The key of an xterm-style sequence that the terminal description does
// not name ("[1;3B" is Alt+Down): the final byte, a number and a modifier
// (1 + shift 1 + alt 2 + ctrl 4).
std::optional<Key> FromSequence(char introducer, const std::string& parameters, char final) {
  // "1;3" gives number 1 and modifier 3, as atoi stops at the semicolon. Without parameters the
  // modifier stays 1, which means none held.
  int number = 0;
  int modifier = 1;
  size_t semicolon = parameters.find(';');
  if (!parameters.empty()) number = std::atoi(parameters.c_str());
  if (semicolon != std::string::npos) modifier = std::atoi(parameters.c_str() + semicolon + 1);
  std::optional<KeyCode> code;
  switch (final) {
    case 'A': code = KeyCode::Up; break;
    case 'B': code = KeyCode::Down; break;
    case 'C': code = KeyCode::Right; break;
    case 'D': code = KeyCode::Left; break;
    case 'H': code = KeyCode::Home; break;
    case 'F': code = KeyCode::End; break;
    case 'P': code = KeyCode::F1; break;
    case 'S': code = KeyCode::F4; break;
    case 'Z': return Key{KeyCode::BackTab, 0, true, false, false};
    case '~':
      // "5;5~" is Ctrl+PageUp: number 5 picks the key, and modifier 5 leaves bit 4.
      switch (number) {
        case 1: case 7: code = KeyCode::Home; break;
        case 4: case 8: code = KeyCode::End; break;
        case 5: code = KeyCode::PageUp; break;
        case 6: code = KeyCode::PageDown; break;
        case 11: code = KeyCode::F1; break;
        case 14: code = KeyCode::F4; break;
        case 21: code = KeyCode::F10; break;
      }
      break;
  }
  // After "O" only a bare final byte counts, so "OP" is F1 but "O5P" is nothing.
  if (!code || (introducer == 'O' && !parameters.empty())) return std::nullopt;
  // Modifier 6 gives bits 5, which is shift and ctrl.
  int bits = modifier > 1 ? modifier - 1 : 0;
  return Key{*code, 0, (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// "b;x;y" with its final M (pressed) or m (released): a press of the first
// button or a wheel notch, other buttons, releases and motion ignored.
std::optional<Decoded> FromSgrMouse(const std::string& parameters, char final) {
  int button = 0, x = 0, y = 0;
  if (final != 'M' || std::sscanf(parameters.c_str(), "%d;%d;%d", &button, &x, &y) != 3 || x < 1 ||
      y < 1)
    return std::nullopt;
  // These bits are the keys held with the button. Clearing them lets a press with code 16 count as
  // 0, while a motion code such as 32 still matches no case.
  constexpr int kModifiers = 4 | 8 | 16;
  switch (button & ~kModifiers) {
    // Reports count cells from 1, MouseReport from 0.
    case 0: return MouseReport{x - 1, y - 1, MouseAction::Press};
    case 64: return MouseReport{x - 1, y - 1, MouseAction::WheelUp};
    case 65: return MouseReport{x - 1, y - 1, MouseAction::WheelDown};
  }
  return std::nullopt;
}

// After an Esc that came alone or with more in the same burst.
std::optional<Decoded> AfterEscape(const InputSource& source,
                                   const std::vector<ExtendedKey>& extended) {
  const auto& next = source.next;
  std::optional<Input> second = next();
  // Nothing else waiting means that the Esc key itself was pressed.
  if (!second) return Plain(KeyCode::Escape);
  if (!second->isKeyCode && second->value == kEscape) {
    source.pushBack(*second);
    return Plain(KeyCode::Escape);
  }
  std::optional<Key> key;
  if (second->isKeyCode) {
    key = FromKeyCode(second->value, extended);
  } else if (second->value == '[' || second->value == 'O') {
    std::string parameters;
    for (;;) {
      std::optional<Input> in = next();
      // The burst ended before a final byte, so this was Alt with "[" or "O"; parameters read so
      // far are dropped.
      if (!in) return Key{KeyCode::Character, static_cast<char32_t>(second->value), false, true, false};
      if (in->isKeyCode) return std::nullopt;
      char byte = static_cast<char>(in->value);
      // Digits, ";" and "<" lie below 0x40, so they are collected until a byte in this range ends
      // the sequence.
      if (in->value >= 0x40 && in->value <= 0x7E) {
        if (second->value == '[' && !parameters.empty() && parameters[0] == '<')
          return FromSgrMouse(parameters.substr(1), byte);
        return FromSequence(static_cast<char>(second->value), parameters, byte);
      }
      // Bounds input that never brings a final byte: once 17 bytes are held, another one that is
      // not final gives up.
      if (parameters.size() > 16) return std::nullopt;
      parameters += byte;
    }
  } else {
    key = FromCharacter(second->value);
  }
  if (!key) return std::nullopt;
  // Added to the modifiers the lookup set: Esc and then 3 is Ctrl+Alt+C.
  key->alt = true;
  return *key;
}

}  // namespace

std::optional<Decoded> DecodeKey(Input first, const InputSource& source,
                                 const std::vector<ExtendedKey>& extended) {
  if (first.value == kEscape && !first.isKeyCode) return AfterEscape(source, extended);
  std::optional<Key> key = first.isKeyCode ? FromKeyCode(first.value, extended) : FromCharacter(first.value);
  if (!key) return std::nullopt;
  return *key;
}

}  // namespace dev::term
