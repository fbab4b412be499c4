// The cells of a screen captured with its styles (tmux capture-pane -e):
// each character with the colours and attributes it is shown in.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace term_test {

struct CellStyle {
  // -1: the terminal's own colour; 0 to 7 the basic colours, 8 to 15 their
  // bright forms, 16 to 255 the fixed colours of a 256-colour terminal.
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool underline = false;
  bool reverse = false;
  bool operator==(const CellStyle&) const = default;
};

// For test messages: "fg 16 bg 252 bold".
void PrintTo(const CellStyle& style, std::ostream* out);

struct StyledCell {
  std::string text;  // one character, UTF-8
  CellStyle style;
};

using StyledScreen = std::vector<std::vector<StyledCell>>;

// Parses captured lines; a line goes on in the style the one before it
// ended with, as capture-pane writes them.
StyledScreen StyledCells(const std::vector<std::string>& lines);

// The style of the cell at a column of a row, or the terminal's own style
// where the capture left the cell out (trailing blanks).
CellStyle StyleAt(const StyledScreen& screen, int row, int column);

}  // namespace term_test
