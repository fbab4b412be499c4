// The device screen as cells: what winsys draws and what a screen backend
// (terminal or headless) shows. Knows nothing of terminals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/core/utf16.h"

namespace dev::winsys {

// The device screen: 80 x 24 cells. A cell stands for 3 x 13 device pixels;
// a dialog unit is half a column wide and an eighth of a row high.
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 24;
inline constexpr int kPixelsPerColumn = 3;
inline constexpr int kPixelsPerRow = 13;

// What a cell shows, so that a backend can give it its colours.
enum class Look : uint8_t {
  Desktop,
  TitleBar,
  TitleButton,       // "ok" on the title bar
  MenuBar,
  MenuBarActive,     // "File" while its menu is open
  Menu,
  MenuSelected,
  Dialog,
  Label,
  Field,             // the extent of an edit field
  FieldFocused,
  Button,
  ButtonFocused,
  List,              // a drop-down list, closed or open
  ListFocused,
  ListSelected,      // the highlighted entry of an open list
  ScrollBar,
  BoxFrame,          // a message box
  BoxText,
  StopIcon,
  Notice,            // the device's notice on the menu bar's row
  Placeholder,       // a control character shown as a visible stand-in
};

struct Cell {
  char32_t ch = U' ';
  Look look = Look::Desktop;
  bool operator==(const Cell&) const = default;
};

// The stand-in drawn for a control character (C0, DEL, C1): such a
// character never reaches a terminal as itself.
using core::kControlPlaceholder;
// The stand-in for what is no character at all (half of a surrogate pair,
// a value past Unicode), which no terminal could show.
inline constexpr char32_t kInvalidPlaceholder = U'\uFFFD';

using core::IsControlCharacter;

inline constexpr bool IsInvalidCharacter(char32_t c) { return core::IsSurrogate(c) || c > 0x10FFFF; }

class Canvas {
 public:
  Canvas(int columns = kScreenColumns, int rows = kScreenRows)
      : columns_(columns), rows_(rows), cells_(static_cast<size_t>(columns * rows)) {}

  int columns() const { return columns_; }
  int rows() const { return rows_; }

  const Cell& at(int column, int row) const { return cells_[Index(column, row)]; }

  // Outside the canvas nothing is drawn; a control character or a
  // non-character becomes a placeholder with the Placeholder look.
  void Put(int column, int row, char32_t ch, Look look) {
    if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return;
    if (IsControlCharacter(ch) || IsInvalidCharacter(ch)) {
      ch = IsControlCharacter(ch) ? kControlPlaceholder : kInvalidPlaceholder;
      look = Look::Placeholder;
    }
    cells_[Index(column, row)] = Cell{ch, look};
  }

  // Draws 16-bit text from column on, at most width cells; returns the
  // cells used. Surrogate pairs are joined into one character.
  int Text(int column, int row, std::u16string_view text, Look look, int width) {
    int used = 0;
    for (size_t i = 0; i < text.size() && used < width; ++used) {
      core::Utf16Character c = core::CharacterAt(text, i);
      Put(column + used, row, c.value, look);
      i += c.units;
    }
    return used;
  }

  void Fill(int column, int row, int width, int height, char32_t ch, Look look) {
    for (int r = row; r < row + height; ++r)
      for (int c = column; c < column + width; ++c) Put(c, r, ch, look);
  }

  // One row as UTF-8, trailing blanks kept; for snapshots and tests.
  std::string RowText(int row) const {
    std::string out;
    for (int c = 0; c < columns_; ++c) core::AppendUtf8(out, at(c, row).ch);
    return out;
  }

  // The whole screen as UTF-8 lines, trailing blanks removed.
  std::string Snapshot() const {
    std::string out;
    for (int r = 0; r < rows_; ++r) {
      std::string line = RowText(r);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line;
      out += '\n';
    }
    return out;
  }

  bool operator==(const Canvas&) const = default;

 private:
  size_t Index(int column, int row) const { return static_cast<size_t>(row * columns_ + column); }

  int columns_;
  int rows_;
  std::vector<Cell> cells_;
};

}  // namespace dev::winsys
