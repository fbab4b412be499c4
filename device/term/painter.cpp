#include "device/term/painter.h"

#include <curses.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "device/term/glyph.h"

namespace dev::term {
namespace {

// The cell as curses draws it, made once for each character, look and
// palette: finding out whether the locale shows a character, and how, costs
// more than drawing it, and a frame holds few different cells. Bounded, as
// texts from outside may hold any number of characters.
const cchar_t& Glyph(const winsys::Cell& cell, Palette palette) {
  static std::unordered_map<uint64_t, cchar_t> glyphs;
  constexpr size_t kMostGlyphs = 4096;
  const uint64_t key = (uint64_t{cell.ch} << 16) | (uint64_t{static_cast<uint8_t>(cell.look)} << 8) |
                       static_cast<uint8_t>(palette);
  if (const auto found = glyphs.find(key); found != glyphs.end()) return found->second;
  if (glyphs.size() >= kMostGlyphs) glyphs.clear();
  const Style style = StyleOf(cell.look, palette);
  const wchar_t text[2] = {Displayable(cell.ch), L'\0'};
  cchar_t shown;
  setcchar(&shown, text, static_cast<attr_t>(style.attributes), style.pair, nullptr);
  return glyphs.emplace(key, shown).first->second;
}

}  // namespace

void Painter::Show(const winsys::Canvas& frame) {
  frame_ = frame;
  Draw();
}

void Painter::RepaintAll() {
  onScreen_.reset();
  noticeFor_.reset();
  clearok(curscr, TRUE);
  Draw();
}

void Painter::Draw() {
  placement_ = PlaceScreen(COLS, LINES);
  if (!placement_.fits) {
    DrawNotice(COLS, LINES);
    return;
  }
  if (!frame_) return;
  bool whole = !onScreen_ || !drawnAt_ || drawnAt_->column != placement_.column ||
               drawnAt_->row != placement_.row || noticeFor_;
  if (whole) {
    attrset(A_NORMAL);
    erase();
  }
  // Each run of cells to draw goes to curses in one call.
  std::vector<cchar_t> run;
  const int columns = frame_->columns();
  for (int row = 0; row < frame_->rows(); ++row) {
    const auto changed = [&](int c) { return whole || !(onScreen_->at(c, row) == frame_->at(c, row)); };
    for (int column = 0; column < columns;) {
      while (column < columns && !changed(column)) ++column;
      const int start = column;
      run.clear();
      for (; column < columns && changed(column); ++column) run.push_back(Glyph(frame_->at(column, row), palette_));
      if (!run.empty())
        mvadd_wchnstr(placement_.row + row, placement_.column + start, run.data(), static_cast<int>(run.size()));
    }
  }
  onScreen_ = frame_;
  drawnAt_ = placement_;
  noticeFor_.reset();
  wnoutrefresh(stdscr);
  doupdate();
}

void Painter::DrawNotice(int columns, int rows) {
  if (noticeFor_ && *noticeFor_ == std::pair(columns, rows)) return;
  const std::vector<std::string> notice = SizeNotice(columns, rows);
  attrset(A_NORMAL);
  erase();
  const int top = std::max(0, (rows - static_cast<int>(notice.size())) / 2);
  for (size_t i = 0; i < notice.size(); ++i) {
    const int length = static_cast<int>(notice[i].size());
    mvaddnstr(top + static_cast<int>(i), std::max(0, (columns - length) / 2), notice[i].c_str(), columns);
  }
  wnoutrefresh(stdscr);
  doupdate();
  noticeFor_ = std::pair(columns, rows);
  onScreen_.reset();
}

}  // namespace dev::term
