// The floor under Pelmora's first frame: a program that does nothing but
// start curses as Pelmora does (wide characters, colours, keypad) and draw
// one full 80 x 24 frame of coloured text, then waits to be ended. Linked
// the same way as the pelmora binary, and timed by the same driver, its
// first frame is what any full-screen curses program pays on this terminal
// before it has read a single byte of the system.
#include <clocale>

#include <curses.h>
#include <unistd.h>

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_BLUE);
  init_pair(2, COLOR_BLACK, COLOR_WHITE);
  for (int row = 0; row < 24; ++row) {
    attrset(COLOR_PAIR(row == 0 || row == 23 ? 1 : 2));
    mvprintw(row, 0, "%-80.80s", row == 23 ? "File bare frame" : "Adapter address   00-00-00-00-00-00");
  }
  refresh();
  for (;;) pause();  // until the driver's SIGTERM

}
