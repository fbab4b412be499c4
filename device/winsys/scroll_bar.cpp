/*
 * Draws a track and its thumb, horizontal or vertical, placing the thumb in proportion to the
 * scroll position.
 */
#include "device/winsys/scroll_bar.h"

namespace dev::winsys {

// Adding last / 2 rounds to the nearest cell: length 10, first 6, last 20 gives (54 + 10) / 20 =
// 3. With last at 0 the thumb rests at the start.
int ScrollThumb(int length, int first, int last) {
  return last <= 0 ? 0 : (first * (length - 1) + last / 2) / last;
}

void PaintScrollBar(Canvas& canvas, int column, int row, int length, bool vertical, int first, int last) {
  int thumb = ScrollThumb(length, first, last);
  for (int i = 0; i < length; ++i) {
    char32_t ch = i == thumb ? U'█' : U'░';
    if (vertical)
      canvas.Put(column, row + i, ch, Look::ScrollBar);
    else
      canvas.Put(column + i, row, ch, Look::ScrollBar);
  }
}

}  // namespace dev::winsys
