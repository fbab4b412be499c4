// A bitmap as an SVG picture of square pixels, sharp at any size.
#pragma once

#include <string>

#include "tools/icons/bitmap.h"

namespace tools::icons {

// One path for each colour, made of one rectangle for each run of it in a
// row, so that no seam shows between neighbouring pixels when the picture
// is scaled; clear pixels are left out. One unit is one pixel.
std::string SvgText(const Bitmap& bitmap);

}  // namespace tools::icons
