// Where the 80 x 24 device screen sits on a terminal of any size.
#pragma once

#include <string>

namespace dev::term {

struct Placement {
  bool fits = false;  // false: the terminal is too small, show the notice
  int column = 0;     // the device screen's top-left cell on the terminal
  int row = 0;
};

// Centred on a terminal at least as large as the device screen.
Placement PlaceScreen(int terminalColumns, int terminalRows);

// The one line a too small terminal shows.
std::string SizeNotice(int terminalColumns, int terminalRows);

}  // namespace dev::term
