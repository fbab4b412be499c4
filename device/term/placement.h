// Where the 80 x 24 device screen sits on a terminal of any size.
#pragma once

#include <string>
#include <vector>

namespace dev::term {

struct Placement {
  bool fits = false;  // false: the terminal is too small, show the notice
  int column = 0;     // the device screen's top-left cell on the terminal
  int row = 0;
};

// Centred on a terminal at least as large as the device screen.
Placement PlaceScreen(int terminalColumns, int terminalRows);

// What a too small terminal shows, as lines that each fit its width, no
// more of them than it has rows: the longest wording that fits, wrapped at
// blanks, a size never split; on a terminal too small for even the
// shortest, as much of that as fits.
std::vector<std::string> SizeNotice(int terminalColumns, int terminalRows);

}  // namespace dev::term
