// Draws device frames on the terminal: centred, only the cells that changed
// since the frame on the terminal, or the size notice when it is too small.
#pragma once

#include <optional>

#include "device/term/looks.h"
#include "device/term/placement.h"
#include "device/winsys/canvas.h"

namespace dev::term {

class Painter {
 public:
  explicit Painter(Palette palette) : palette_(palette) {}

  // Shows a frame of the program.
  void Show(const winsys::Canvas& frame);

  // The terminal was resized or must be drawn whole again: draws the last
  // frame (or the notice) at once, every cell of it.
  void RepaintAll();

  Placement placement() const { return placement_; }

 private:
  void Draw();
  void DrawNotice(int columns, int rows);

  Palette palette_;
  std::optional<winsys::Canvas> frame_;     // the program's latest frame
  std::optional<winsys::Canvas> onScreen_;  // what the terminal shows of it
  std::optional<Placement> drawnAt_;        // where onScreen_ is
  std::optional<std::pair<int, int>> noticeFor_;
  Placement placement_;
};

}  // namespace dev::term
