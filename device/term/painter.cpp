#include "device/term/painter.h"

#include <curses.h>

#include <algorithm>
#include <string>

#include "device/term/glyph.h"

namespace dev::term {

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
  for (int row = 0; row < frame_->rows(); ++row)
    for (int column = 0; column < frame_->columns(); ++column) {
      const winsys::Cell& cell = frame_->at(column, row);
      if (whole || !(onScreen_->at(column, row) == cell)) DrawCell(column, row, cell);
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

void Painter::DrawCell(int column, int row, const winsys::Cell& cell) {
  Style style = StyleOf(cell.look, palette_);
  wchar_t text[2] = {Displayable(cell.ch), L'\0'};
  cchar_t shown;
  setcchar(&shown, text, static_cast<attr_t>(style.attributes), style.pair, nullptr);
  mvadd_wch(placement_.row + row, placement_.column + column, &shown);
}

}  // namespace dev::term
