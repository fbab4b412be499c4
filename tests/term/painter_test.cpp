// The painter on a pseudo-terminal: the device screen in place, only what
// changed written again, the size notice, and no control byte let through.
#include "device/term/painter.h"

#include <curses.h>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "device/term/looks.h"

namespace {

using dev::term::Painter;
using dev::term::Palette;
using dev::winsys::Canvas;
using dev::winsys::Look;

class PainterOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    winsize size{24, 80, 0, 0};
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    out_ = ::fdopen(::dup(slave_), "w");
    in_ = ::fdopen(::dup(slave_), "r");
    screen_ = newterm("xterm-256color", out_, in_);
    ASSERT_NE(screen_, nullptr);
    set_term(screen_);
    start_color();
    dev::term::InitColourPairs(Palette::Colours256);
    Written();  // what newterm itself sent
  }
  void TearDown() override {
    endwin();
    delscreen(screen_);
    std::fclose(out_);
    std::fclose(in_);
    ::close(master_);
    ::close(slave_);
    std::setlocale(LC_ALL, "C");
  }

  // The bytes the terminal received since the last call.
  std::string Written() {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(n));
    return bytes;
  }

  void Resize(int columns, int rows) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    ::ioctl(slave_, TIOCSWINSZ, &size);
    resize_term(rows, columns);
  }

  // What ncurses holds for a terminal cell.
  struct HeldCell {
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t attributes = 0;
    short pair = 0;
  };
  static HeldCell Held(int column, int row) {
    cchar_t cell;
    HeldCell held;
    mvin_wch(row, column, &cell);
    getcchar(&cell, held.text, &held.attributes, &held.pair, nullptr);
    return held;
  }

  // The character ncurses holds for a terminal cell.
  static wchar_t At(int column, int row) { return Held(column, row).text[0]; }

  // The attributes and colour pair ncurses holds for a terminal cell.
  static dev::term::Style StyleAt(int column, int row) {
    const HeldCell held = Held(column, row);
    return {held.attributes & ~static_cast<attr_t>(A_COLOR), held.pair};
  }

  static std::wstring Row(int row, int from, int count) {
    std::wstring out;
    for (int c = from; c < from + count; ++c) out += At(c, row);
    return out;
  }

  static Canvas Panel() {
    Canvas canvas;
    canvas.Fill(0, 0, 80, 1, U' ', Look::TitleBar);
    canvas.Text(0, 0, u"Pelmora", Look::TitleBar, 80);
    canvas.Fill(0, 1, 80, 22, U' ', Look::Dialog);
    canvas.Text(2, 3, u"IP Address:", Look::Label, 20);
    canvas.Fill(30, 3, 30, 1, U' ', Look::Field);
    canvas.Text(30, 3, u"198.18.0.2", Look::Field, 30);
    canvas.Text(0, 23, u"File", Look::MenuBar, 80);
    return canvas;
  }

  int master_ = -1, slave_ = -1;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
};

TEST_F(PainterOnPty, WritesOnlyWhatChangedSinceTheFrameOnTheTerminal) {
  Painter painter(Palette::Colours256);
  painter.Show(Panel());
  std::string first = Written();
  EXPECT_NE(first.find("198.18.0.2"), std::string::npos);
  EXPECT_NE(first.find("Pelmora"), std::string::npos);

  painter.Show(Panel());
  EXPECT_EQ(Written(), "") << "an unchanged frame sends nothing";

  Canvas changed = Panel();
  changed.Text(30, 3, u"198.18.0.9", Look::Field, 30);
  painter.Show(changed);
  std::string update = Written();
  EXPECT_NE(update.find('9'), std::string::npos);
  EXPECT_EQ(update.find("Pelmora"), std::string::npos);
  EXPECT_LT(update.size(), first.size() / 8);

  painter.RepaintAll();
  EXPECT_NE(Written().find("Pelmora"), std::string::npos) << "a repaint draws everything again";
}

TEST_F(PainterOnPty, CentresOnALargerTerminalAndShowsTheNoticeOnASmallerOne) {
  Painter painter(Palette::Monochrome);
  Resize(120, 40);
  painter.Show(Panel());
  EXPECT_EQ(Row(8, 20, 7), L"Pelmora");
  EXPECT_EQ(Row(11, 50, 10), L"198.18.0.2");
  EXPECT_EQ(Row(31, 20, 4), L"File");

  Resize(60, 20);
  painter.RepaintAll();
  std::string notice = "Pelmora needs 80 x 24; this terminal is 60 x 20.";
  EXPECT_NE(Written().find(notice), std::string::npos);
  painter.Show(Panel());  // the program draws on meanwhile: still the notice
  EXPECT_EQ(Row(0, 0, 7), L"       ");

  Resize(80, 24);
  painter.RepaintAll();
  EXPECT_EQ(Row(0, 0, 7), L"Pelmora");
  EXPECT_EQ(Row(3, 30, 10), L"198.18.0.2");
  EXPECT_EQ(Row(23, 0, 4), L"File");
}

TEST_F(PainterOnPty, AControlByteInTheTextNeverReachesTheTerminal) {
  Painter painter(Palette::Colours256);
  Canvas canvas = Panel();
  // A title change, a bell, a cursor hide and a C1 CSI, as a hostile
  // description would hold them.
  canvas.Text(2, 5, u"\x1b]0;owned\x07\x1b[?25l\x9b" u"31m\x0e", Look::Field, 40);
  painter.Show(canvas);
  std::string bytes = Written();
  EXPECT_EQ(bytes.find("\x1b]"), std::string::npos);
  EXPECT_EQ(bytes.find('\x07'), std::string::npos);
  EXPECT_EQ(bytes.find('\x0e'), std::string::npos);
  EXPECT_EQ(bytes.find("\xc2\x9b"), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[?25l"), std::string::npos);
  EXPECT_EQ(Row(5, 2, 4), L"\u00b7]0;");
}

TEST_F(PainterOnPty, EachCellInItsLookAndItsPaintersPalette) {
  // The same characters in several looks, by painters of two palettes in
  // one process: none takes another's colours.
  for (const Palette palette : {Palette::Colours256, Palette::Monochrome, Palette::Colours256}) {
    Painter painter(palette);
    painter.RepaintAll();
    painter.Show(Panel());
    struct Probe {
      int column, row;
      Look look;
    };
    for (const Probe p : {Probe{0, 0, Look::TitleBar}, Probe{2, 3, Look::Label}, Probe{30, 3, Look::Field},
                          Probe{0, 23, Look::MenuBar}, Probe{31, 3, Look::Field}}) {
      const dev::term::Style want = dev::term::StyleOf(p.look, palette);
      const dev::term::Style got = StyleAt(p.column, p.row);
      EXPECT_EQ(got.attributes, want.attributes) << "look " << static_cast<int>(p.look);
      EXPECT_EQ(got.pair, want.pair) << "look " << static_cast<int>(p.look);
    }
  }
}

TEST_F(PainterOnPty, FramesOfThousandsOfDifferentCharactersEachShowTheirOwn) {
  // More different characters than a painter keeps at hand, all one
  // column wide (Latin, Greek, Cyrillic, Armenian...).
  Painter painter(Palette::Colours256);
  char32_t next = 0x100;
  for (int frame = 0; frame < 4; ++frame) {
    Canvas canvas = Panel();
    for (int row = 1; row < 23; ++row)
      for (int column = 0; column < 80; ++column, ++next) {
        while (wcwidth(static_cast<wchar_t>(next)) != 1) ++next;
        canvas.Put(column, row, next, Look::Dialog);
      }
    painter.Show(canvas);
    Written();  // read, so that the terminal never fills up
    for (int row = 1; row < 23; row += 7)
      for (int column = 0; column < 80; column += 13)
        ASSERT_EQ(static_cast<char32_t>(At(column, row)), canvas.at(column, row).ch)
            << "frame " << frame << " at " << column << "," << row;
  }
  EXPECT_GT(next, static_cast<char32_t>(0x100 + 4 * 22 * 80));
}

}  // namespace
