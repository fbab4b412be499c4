#include "device/term/placement.h"

#include "device/winsys/canvas.h"

namespace dev::term {

Placement PlaceScreen(int terminalColumns, int terminalRows) {
  if (terminalColumns < winsys::kScreenColumns || terminalRows < winsys::kScreenRows) return {};
  return {true, (terminalColumns - winsys::kScreenColumns) / 2,
          (terminalRows - winsys::kScreenRows) / 2};
}

std::string SizeNotice(int terminalColumns, int terminalRows) {
  return "Pelmora needs " + std::to_string(winsys::kScreenColumns) + " x " +
         std::to_string(winsys::kScreenRows) + "; this terminal is " +
         std::to_string(terminalColumns) + " x " + std::to_string(terminalRows) + ".";
}

}  // namespace dev::term
