// Turns what ncurses reads into the device's keys. Kept apart from ncurses'
// input calls, so that tests can feed it any sequence.
#pragma once

#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "device/term/mouse.h"
#include "device/winsys/screen_port.h"

namespace dev::term {

// One unit read by wget_wch: a character, or a key code (KEY_CODE_YES).
struct Input {
  bool isKeyCode = false;
  int value = 0;
};

// A key code that this terminal's description defines beyond ncurses' own
// (kDN3 is Alt+Down on xterm and tmux), with the key it stands for.
struct ExtendedKey {
  int code = 0;
  screen::Key key;
};

// Where the decoder reads what came with an Esc in the same burst: next
// gives the input already waiting, or nothing (it never blocks); pushBack
// returns one input to be read first next time.
struct InputSource {
  std::function<std::optional<Input>()> next;
  std::function<void(Input)> pushBack;
};

// A key, or a mouse report in the SGR form ("Esc [ < b ; x ; y M") that
// ncurses left undecoded: some terminal descriptions (tmux-256color) name
// that form without asking the terminal for it, and Pelmora then asks.
using Decoded = std::variant<screen::Key, MouseReport>;

// What first starts, reading what belongs to it (an Esc prefix and the
// sequence after it) from the source; nothing for input that is neither.
// An Esc followed by another is Escape, and the second starts the next key
// (Escape and then Alt+Down typed quickly come as "Esc Esc [1;3B").
std::optional<Decoded> DecodeKey(Input first, const InputSource& source,
                                 const std::vector<ExtendedKey>& extended);

}  // namespace dev::term
