/*
 * Shifts a terminal cell by the placement's offset and drops whatever falls outside the device
 * screen.
 */
#include "device/term/mouse.h"

#include "device/winsys/canvas.h"

namespace dev::term {

std::optional<screen::InputEvent> FromMouse(int terminalColumn, int terminalRow,
                                            MouseAction action, Placement where) {
  if (!where.fits) return std::nullopt;
  // With the screen placed at column 10, terminal column 12 becomes 2, while column 9 becomes -1
  // and is refused below.
  int column = terminalColumn - where.column;
  int row = terminalRow - where.row;
  if (column < 0 || row < 0 || column >= winsys::kScreenColumns || row >= winsys::kScreenRows)
    return std::nullopt;
  switch (action) {
    case MouseAction::Press:     return screen::Tap{column, row};
    // Negative lines scroll up.
    case MouseAction::WheelUp:   return screen::Wheel{column, row, -kWheelLines};
    case MouseAction::WheelDown: return screen::Wheel{column, row, kWheelLines};
  }
  return std::nullopt;
}

}  // namespace dev::term
