// How each kind of cell looks on a terminal: in colour in the handheld's
// manner, or in monochrome for terminals without colour and for NO_COLOR.
#pragma once

#include "device/winsys/canvas.h"

namespace dev::term {

enum class Palette { Colour, Monochrome };

// The palette for this terminal: colour when it has at least eight colours
// and the user did not set NO_COLOR (to anything but the empty text).
Palette ChoosePalette(bool terminalHasColours, const char* noColor);

// Sets up the colour pairs of the colour palette (after start_color).
void InitColourPairs();

// The attribute and colour pair that draw a look.
struct Style {
  unsigned long attributes = 0;  // an attr_t
  short pair = 0;
};
Style StyleOf(winsys::Look look, Palette palette);

}  // namespace dev::term
