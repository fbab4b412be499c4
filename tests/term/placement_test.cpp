// Where the device screen sits on terminals of several sizes, and where
// the mouse lands on it.
#include <gtest/gtest.h>

#include "device/term/mouse.h"
#include "device/term/placement.h"

namespace {

using namespace dev::term;

// The device screen is 80 x 24, and the space left over is halved and rounded down: 120 x 40
// leaves 40 columns and 16 rows, so the screen starts at 20, 8, while the odd column and row of 81
// x 25 stay to its right and below it.
TEST(ScreenLayout, CentresTheDeviceScreenOrSaysWhatItNeeds) {
  struct Case {
    int columns, rows;
    bool fits;
    int column, row;
  };
  const Case cases[] = {
      {80, 24, true, 0, 0},   {120, 40, true, 20, 8}, {81, 25, true, 0, 0},
      {200, 60, true, 60, 18}, {79, 24, false, 0, 0}, {80, 23, false, 0, 0},
      {60, 20, false, 0, 0},  {0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    Placement p = PlaceScreen(c.columns, c.rows);
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    EXPECT_EQ(p.fits, c.fits);
    // Only a fit has a position to compare, so the zeros in the cases that do not fit assert
    // nothing.
    if (c.fits) {
      EXPECT_EQ(p.column, c.column);
      EXPECT_EQ(p.row, c.row);
    }
  }
}

TEST(ScreenLayout, TheSizeNoticeIsReadWholeAtAnySizeThatHoldsAFewWords) {
  using Lines = std::vector<std::string>;
  struct Case {
    int columns, rows;
    Lines notice;
  };
  // The full sentence for 47 x 1 is exactly 47 characters, so it still takes one row. At 40
  // columns it wraps, and where there is only one row the wording is shortened instead, to 38
  // characters. At 8 columns "is 8 x 3." would need 9, so the spaces round the x go; at 3 x 1 the
  // notice is cut off.
  const Case cases[] = {
      {79, 23, {"Pelmora needs 80 x 24; this terminal is 79 x 23."}},
      {60, 20, {"Pelmora needs 80 x 24; this terminal is 60 x 20."}},
      {47, 1, {"Pelmora needs 80 x 24; this terminal is 47 x 1."}},
      {40, 10, {"Pelmora needs 80 x 24; this terminal is", "40 x 10."}},
      {30, 2, {"Pelmora needs 80 x 24; this", "terminal is 30 x 2."}},
      {40, 1, {"Pelmora needs 80 x 24; this is 40 x 1."}},
      {10, 3, {"Needs", "80 x 24;", "is 10 x 3."}},
      {8, 3, {"Needs", "80x24;", "is 8x3."}},
      {20, 1, {"Needs 80x24"}},
      {5, 5, {"Needs", "80x24"}},
      {3, 1, {"Nee"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SizeNotice(c.columns, c.rows), c.notice) << c.columns << " x " << c.rows;

  // Every size below the device screen: no line wider than the terminal,
  // no more lines than it has rows, and from 5 x 2 on the size it needs in
  // whole.
  for (int columns = 1; columns < 80; ++columns)
    for (int rows = 1; rows < 24; ++rows) {
      SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
      Lines notice = SizeNotice(columns, rows);
      ASSERT_LE(notice.size(), static_cast<size_t>(rows));
      std::string all;
      for (const std::string& line : notice) {
        ASSERT_LE(line.size(), static_cast<size_t>(columns));
        // Joined by a space, a size wrapped as "80 x" and "24" still counts as whole.
        all += (all.empty() ? "" : " ") + line;
      }
      // Five columns is the width of "80x24", and the second row leaves room for "Needs" above it.
      if (columns >= 5 && rows >= 2) {
        EXPECT_TRUE(all.find("80 x 24") != std::string::npos || all.find("80x24") != std::string::npos) << all;
      }
    }
}

TEST(ScreenLayout, MouseReportsBecomeTapsAndWheelOnDeviceCells) {
  const Placement centred = PlaceScreen(120, 40);  // device screen at 20, 8
  const Placement tooSmall = PlaceScreen(60, 20);
  struct Case {
    const char* name;
    int x, y;
    MouseAction action;
    Placement where;
    std::optional<dev::screen::InputEvent> expected;
  };
  // Expected cells are the terminal's minus the placement: 99 - 20 = 79 and 31 - 8 = 23 are the
  // last column and row, so column 19 and row 32 are the first outside. Wheeling up gives negative
  // lines.
  const Case cases[] = {
      {"tap at the device's corner", 20, 8, MouseAction::Press, centred, dev::screen::Tap{0, 0}},
      {"tap at its far corner", 99, 31, MouseAction::Press, centred, dev::screen::Tap{79, 23}},
      {"tap left of it", 19, 8, MouseAction::Press, centred, std::nullopt},
      {"tap below it", 20, 32, MouseAction::Press, centred, std::nullopt},
      {"wheel up", 30, 10, MouseAction::WheelUp, centred, dev::screen::Wheel{10, 2, -kWheelLines}},
      {"wheel down", 30, 10, MouseAction::WheelDown, centred, dev::screen::Wheel{10, 2, kWheelLines}},
      {"tap while too small", 5, 5, MouseAction::Press, tooSmall, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto event = FromMouse(c.x, c.y, c.action, c.where);
    ASSERT_EQ(event.has_value(), c.expected.has_value());
    if (!event) continue;
    // The same alternative on both sides keeps the std::get calls on the expected event from
    // throwing.
    ASSERT_EQ(event->index(), c.expected->index());
    if (auto* tap = std::get_if<dev::screen::Tap>(&*event)) {
      EXPECT_EQ(tap->column, std::get<dev::screen::Tap>(*c.expected).column);
      EXPECT_EQ(tap->row, std::get<dev::screen::Tap>(*c.expected).row);
    } else {
      auto wheel = std::get<dev::screen::Wheel>(*event);
      auto want = std::get<dev::screen::Wheel>(*c.expected);
      EXPECT_EQ(wheel.column, want.column);
      EXPECT_EQ(wheel.row, want.row);
      EXPECT_EQ(wheel.lines, want.lines);
    }
  }
}

}  // namespace
