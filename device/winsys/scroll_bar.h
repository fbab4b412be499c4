// A scroll bar as the controls draw it: a track of cells with a one-cell
// thumb that stands for the first of the last positions.
#pragma once

#include "device/winsys/canvas.h"

namespace dev::winsys {

// The cell of the thumb in a bar of length cells.
int ScrollThumb(int length, int first, int last);

void PaintScrollBar(Canvas& canvas, int column, int row, int length, bool vertical, int first, int last);

}  // namespace dev::winsys
