// How each kind of cell looks on a terminal: in the handheld's manner in
// 256 colours or in the eight basic ones, or in monochrome for terminals
// without colour and for NO_COLOR.
//
// Many terminals show bold text in a brighter colour (xterm by default:
// bold black comes out mid-grey). So bold is only ever given to light text
// on a dark ground, where brightening reads better, and never in
// monochrome, where the ground's colour is the terminal's own.
#pragma once

#include "device/winsys/canvas.h"

namespace dev::term {

enum class Palette { Colours256, Colours8, Monochrome };

// The palette for a terminal that tells this many colours (its "colors"
// capability; 0 or less when it has none): 256 colours only when it has
// exactly those, since in an 88-colour or direct-colour terminal the same
// numbers are other colours; monochrome when it has fewer than eight or the
// user set NO_COLOR (to anything but the empty text).
Palette ChoosePalette(int colours, const char* noColor);

// The colours and attributes of a look in a colour palette: curses colour
// numbers (COLOR_BLACK...; in 256 colours, the fixed colours 16 to 255)
// and an attr_t.
struct Colours {
  short foreground;
  short background;
  unsigned long attributes;
};
Colours ColoursOf(winsys::Look look, Palette palette);

// Sets up the colour pairs of a colour palette (after start_color).
void InitColourPairs(Palette palette);

// The attributes and colour pair that draw a look.
struct Style {
  unsigned long attributes = 0;  // an attr_t
  short pair = 0;
};
Style StyleOf(winsys::Look look, Palette palette);

}  // namespace dev::term
