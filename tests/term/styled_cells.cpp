/*
 * Turns lines of text with SGR escape sequences into rows of cells, each with its character and
 * the style in force there. StyledCells walks the bytes, hands each sequence to Parameters for its
 * numbers and to Apply to change the running style, and copies that style into every cell that
 * follows.
 */
#include "tests/term/styled_cells.h"

#include <cstdlib>

namespace term_test {
namespace {

// An empty text or field gives 0, so a bare "\033[m" resets like "\033[0m".
std::vector<int> Parameters(const std::string& text) {
  std::vector<int> codes;
  size_t at = 0;
  while (true) {
    size_t end = text.find_first_of(";:", at);
    codes.push_back(std::atoi(text.substr(at, end - at).c_str()));
    if (end == std::string::npos) return codes;
    at = end + 1;
  }
}

void Apply(CellStyle& style, const std::vector<int>& codes) {
  for (size_t i = 0; i < codes.size(); ++i) {
    int c = codes[i];
    if (c == 0) style = CellStyle{};
    else if (c == 1) style.bold = true;
    else if (c == 4) style.underline = true;
    else if (c == 7) style.reverse = true;
    else if (c == 22) style.bold = false;
    else if (c == 24) style.underline = false;
    else if (c == 27) style.reverse = false;
    else if (c >= 30 && c <= 37) style.foreground = c - 30;
    else if (c >= 90 && c <= 97) style.foreground = c - 90 + 8;
    else if (c >= 40 && c <= 47) style.background = c - 40;
    else if (c >= 100 && c <= 107) style.background = c - 100 + 8;
    else if (c == 39) style.foreground = -1;
    else if (c == 49) style.background = -1;
    else if ((c == 38 || c == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (c == 38 ? style.foreground : style.background) = codes[i + 2];
      // Skips the 5 and the colour number, or 38;5;1 would also turn on bold.
      i += 2;
    }
  }
}

}  // namespace

StyledScreen StyledCells(const std::vector<std::string>& lines) {
  StyledScreen screen;
  // Declared outside the loop, so a style left on at the end of a line carries into the next.
  CellStyle style;
  for (const std::string& line : lines) {
    std::vector<StyledCell>& row = screen.emplace_back();
    for (size_t i = 0; i < line.size();) {
      if (line.compare(i, 2, "\033[") == 0) {
        size_t end = line.find('m', i);
        // An unfinished sequence drops the rest of its line.
        if (end == std::string::npos) break;
        Apply(style, Parameters(line.substr(i + 2, end - i - 2)));
        i = end + 1;
        continue;
      }
      // UTF-8 continuation bytes (10xxxxxx) join the byte before them, so the two bytes of "é"
      // make one cell.
      size_t length = 1;
      while (i + length < line.size() && (static_cast<unsigned char>(line[i + length]) & 0xC0) == 0x80) ++length;
      row.push_back({line.substr(i, length), style});
      i += length;
    }
  }
  return screen;
}

// GoogleTest finds this by its name and prints styles with it when a comparison fails.
void PrintTo(const CellStyle& style, std::ostream* out) {
  *out << "fg " << style.foreground << " bg " << style.background << (style.bold ? " bold" : "")
       << (style.underline ? " underline" : "") << (style.reverse ? " reverse" : "");
}

// A position outside the screen gives the default style, just as an unstyled cell does.
CellStyle StyleAt(const StyledScreen& screen, int row, int column) {
  if (row < 0 || column < 0 || row >= static_cast<int>(screen.size()) ||
      column >= static_cast<int>(screen[static_cast<size_t>(row)].size()))
    return CellStyle{};
  return screen[static_cast<size_t>(row)][static_cast<size_t>(column)].style;
}

}  // namespace term_test
