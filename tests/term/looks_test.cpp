// The colours and the characters a terminal shows for the device's cells.
#include <curses.h>

#include <algorithm>
#include <clocale>
#include <cmath>

#include <gtest/gtest.h>

#include "device/term/attention.h"
#include "device/term/glyph.h"
#include "device/term/looks.h"

namespace {

using dev::term::Palette;
using dev::term::StyleOf;
using dev::winsys::Look;

TEST(Looks, PaletteByTheTerminalsColoursUnlessTheUserSetNoColor) {
  struct Case {
    int colours;
    const char* noColor;
    Palette expected;
  };
  const Case cases[] = {
      {256, nullptr, Palette::Colours256}, {256, "", Palette::Colours256},
      {256, "1", Palette::Monochrome},     {8, nullptr, Palette::Colours8},
      {8, "1", Palette::Monochrome},       {16, nullptr, Palette::Colours8},
      {88, nullptr, Palette::Colours8},    // its colours past 15 are not the 256-colour ones
      {0x1000000, nullptr, Palette::Colours8},  // direct colour: past 7 a number is an RGB value
      {2, nullptr, Palette::Monochrome},   {0, nullptr, Palette::Monochrome},
      {-1, nullptr, Palette::Monochrome},  // no "colors" capability
      {-2, nullptr, Palette::Monochrome},  // not a numeric capability
  };
  for (const Case& c : cases)
    EXPECT_EQ(dev::term::ChoosePalette(c.colours, c.noColor), c.expected)
        << c.colours << " " << (c.noColor ? c.noColor : "(unset)");
}

constexpr Palette kColourPalettes[] = {Palette::Colours256, Palette::Colours8};
constexpr int kLooks = static_cast<int>(Look::Placeholder) + 1;

// What a look shows as: its colours and attributes, or in monochrome its
// attributes alone.
struct Appearance {
  short foreground = -1, background = -1;
  unsigned long attributes = 0;
  bool operator==(const Appearance&) const = default;
};
Appearance AppearanceOf(Look look, Palette palette) {
  if (palette == Palette::Monochrome) return {-1, -1, StyleOf(look, palette).attributes};
  dev::term::Colours c = dev::term::ColoursOf(look, palette);
  return {c.foreground, c.background, c.attributes};
}

// What must stand apart from what surrounds it or from its other state.
// Without colour, attributes alone cannot tell every pair apart; nor can
// eight colours, which have one cyan for fields, lists and menus.
TEST(Looks, TheFocusedControlFieldsBarsPopupsAndTheStopIconStandApart) {
  enum : unsigned { k256 = 1, k8 = 2, kMonochrome = 4, kAll = 7 };
  struct Pair {
    Look a, b;
    unsigned palettes;
  };
  const Pair apart[] = {
      {Look::Field, Look::Dialog, kAll},           {Look::List, Look::Dialog, kAll},
      {Look::FieldFocused, Look::Field, kAll},     {Look::ButtonFocused, Look::Button, kAll},
      {Look::ListFocused, Look::List, kAll},       {Look::MenuSelected, Look::Menu, kAll},
      {Look::TitleBar, Look::Dialog, kAll},        {Look::MenuBar, Look::Dialog, kAll},
      {Look::MenuBarActive, Look::MenuBar, kAll},  {Look::StopIcon, Look::BoxText, kAll},
      {Look::Placeholder, Look::Label, kAll},      {Look::TitleButton, Look::TitleBar, kAll},
      {Look::ScrollBar, Look::FieldFocused, kAll}, {Look::ScrollBar, Look::BoxText, kAll},
      {Look::ListFocused, Look::TitleBar, kAll},   // the list right under the bar
      {Look::Notice, Look::MenuBar, kAll},         // the notice on the bar's row
      {Look::Menu, Look::Dialog, k256 | k8},       {Look::List, Look::Field, k256},
  };
  const std::pair<Palette, unsigned> palettes[] = {
      {Palette::Colours256, k256}, {Palette::Colours8, k8}, {Palette::Monochrome, kMonochrome}};
  for (auto [palette, bit] : palettes)
    for (const Pair& p : apart)
      if (p.palettes & bit) {
        EXPECT_NE(AppearanceOf(p.a, palette), AppearanceOf(p.b, palette))
            << static_cast<int>(p.a) << " vs " << static_cast<int>(p.b) << " in palette "
            << static_cast<int>(palette);
      }
}

struct Rgb {
  double r, g, b;
};

// xterm's default colours: the basic and bright ones, the 6 x 6 x 6 cube,
// the greys.
Rgb XtermColour(int n) {
  static const Rgb kBasic[16] = {
      {0, 0, 0},       {205, 0, 0},     {0, 205, 0},     {205, 205, 0},   {0, 0, 238},     {205, 0, 205},
      {0, 205, 205},   {229, 229, 229}, {127, 127, 127}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
      {92, 92, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
  };
  if (n < 16) return kBasic[n];
  if (n >= 232) {
    double grey = 8 + 10 * (n - 232);
    return {grey, grey, grey};
  }
  auto level = [](int i) { return i == 0 ? 0.0 : 55.0 + 40 * i; };
  n -= 16;
  return {level(n / 36), level(n / 6 % 6), level(n % 6)};
}

double Luminance(Rgb c) {
  auto linear = [](double v) {
    v /= 255;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double Contrast(Rgb a, Rgb b) {
  double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every look's text against its ground in xterm's default colours, with
// xterm's brightening of bold basic colours: 4.5:1 for text, 3:1 for the
// scroll bar's thumb on its track. The 256-colour palette keeps to the fixed
// colours (16 and up), which colour schemes leave alone, so there the
// figures hold in any terminal.
TEST(Looks, EveryTextReadsInXtermsColoursBoldAsXtermShowsIt) {
  for (Palette palette : kColourPalettes)
    for (int i = 0; i < kLooks; ++i) {
      Look look = static_cast<Look>(i);
      dev::term::Colours c = dev::term::ColoursOf(look, palette);
      bool bold = (c.attributes & A_BOLD) != 0;
      int foreground = bold && c.foreground < 8 ? c.foreground + 8 : c.foreground;
      double ratio = Contrast(XtermColour(foreground), XtermColour(c.background));
      double needed = look == Look::ScrollBar ? 3.0 : 4.5;
      EXPECT_GE(ratio, needed) << "look " << i << " in palette " << static_cast<int>(palette);
      if (palette == Palette::Colours256) {
        EXPECT_GE(c.foreground, 16) << i;
        EXPECT_GE(c.background, 16) << i;
      } else {
        EXPECT_LT(c.foreground, 8) << i;
        EXPECT_LT(c.background, 8) << i;
      }
    }
}

// Terminals differ in what bold does to a colour; it is only ever asked
// for where brighter text reads better, light on dark, and never without
// colour, where the ground is the terminal's own.
TEST(Looks, BoldOnlyForLightTextOnADarkGround) {
  for (Palette palette : kColourPalettes)
    for (int i = 0; i < kLooks; ++i) {
      dev::term::Colours c = dev::term::ColoursOf(static_cast<Look>(i), palette);
      if (c.attributes & A_BOLD) {
        EXPECT_GT(Luminance(XtermColour(c.foreground)), Luminance(XtermColour(c.background)))
            << "look " << i << " in palette " << static_cast<int>(palette);
      }
    }
  for (int i = 0; i < kLooks; ++i) EXPECT_EQ(StyleOf(static_cast<Look>(i), Palette::Monochrome).attributes & A_BOLD, 0u) << i;
}

TEST(Looks, MonochromeUsesNoColourPairs) {
  for (int i = 0; i < kLooks; ++i) EXPECT_EQ(StyleOf(static_cast<Look>(i), Palette::Monochrome).pair, 0) << i;
}

TEST(Glyphs, ShowWhatTheLocaleCanInOneColumnAndAQuestionMarkElse) {
  struct Case {
    const char* locale;
    char32_t ch;
    wchar_t shown;
  };
  const Case cases[] = {
      {"C.UTF-8", U'A', L'A'},
      {"C.UTF-8", U'\u00e9', L'\u00e9'},         // a Latin-1 byte widened by the program
      {"C.UTF-8", U'\u00ff', L'\u00ff'},
      {"C.UTF-8", U'\u2500', L'\u2500'},
      {"C.UTF-8", U'\x1b', dev::winsys::kControlPlaceholder},  // ESC never reaches the terminal
      {"C.UTF-8", U'\x9b', dev::winsys::kControlPlaceholder},  // nor a C1 CSI
      {"C.UTF-8", U'\x7f', dev::winsys::kControlPlaceholder},
      {"C.UTF-8", U'\u4e2d', L'?'},              // two columns wide
      {"C.UTF-8", U'\u0301', L'?'},              // combining
      {"C.UTF-8", U'\U0010FFFF', L'?'},
      {"C", U'A', L'A'},
      {"C", U'\u00e9', L'?'},
      {"C", U'\x1b', L'?'},
  };
  for (const Case& c : cases) {
    ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr) << c.locale;
    EXPECT_EQ(dev::term::Displayable(c.ch), c.shown)
        << c.locale << " U+" << std::hex << static_cast<unsigned>(c.ch);
  }
  std::setlocale(LC_ALL, "C");
}

TEST(Attention, SelectsATmuxPaneOnlyInsideTmuxAndOnlyByItsName) {
  struct Case {
    const char* tmux;
    const char* pane;
    const char* expected;
  };
  const Case cases[] = {
      {"/tmp/tmux-0/default,1,0", "%3", "%3"}, {"/tmp/tmux-0/default,1,0", "%12", "%12"},
      {nullptr, "%3", nullptr},                {"", "%3", nullptr},
      {"/tmp/t,1,0", nullptr, nullptr},        {"/tmp/t,1,0", "%", nullptr},
      {"/tmp/t,1,0", "%3;kill-server", nullptr}, {"/tmp/t,1,0", "-t", nullptr},
  };
  for (const Case& c : cases) {
    auto pane = dev::term::TmuxPane(c.tmux, c.pane);
    EXPECT_EQ(pane.has_value(), c.expected != nullptr) << (c.pane ? c.pane : "(unset)");
    if (pane && c.expected) {
      EXPECT_EQ(*pane, c.expected);
    }
  }
}

}  // namespace
