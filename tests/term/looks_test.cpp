// The colours and the characters a terminal shows for the device's cells.
#include <clocale>

#include <gtest/gtest.h>

#include "device/term/attention.h"
#include "device/term/glyph.h"
#include "device/term/looks.h"

namespace {

using dev::term::Palette;
using dev::term::StyleOf;
using dev::winsys::Look;

TEST(Looks, ColourUnlessTheTerminalHasNoneOrTheUserSetNoColor) {
  struct Case {
    bool colours;
    const char* noColor;
    Palette expected;
  };
  const Case cases[] = {{true, nullptr, Palette::Colour},   {true, "", Palette::Colour},
                        {true, "1", Palette::Monochrome},   {false, nullptr, Palette::Monochrome},
                        {false, "1", Palette::Monochrome}};
  for (const Case& c : cases)
    EXPECT_EQ(dev::term::ChoosePalette(c.colours, c.noColor), c.expected)
        << c.colours << " " << (c.noColor ? c.noColor : "(unset)");
}

bool Same(dev::term::Style a, dev::term::Style b) {
  return a.attributes == b.attributes && a.pair == b.pair;
}

// In both palettes: what must stand apart from what surrounds it.
TEST(Looks, TheFocusedControlFieldsBarsAndTheStopIconStandApart) {
  struct Pair {
    Look a, b;
  };
  const Pair apart[] = {
      {Look::Field, Look::Dialog},          {Look::List, Look::Dialog},
      {Look::FieldFocused, Look::Field},    {Look::ButtonFocused, Look::Button},
      {Look::ListFocused, Look::List},      {Look::MenuSelected, Look::Menu},
      {Look::TitleBar, Look::Dialog},       {Look::MenuBar, Look::TitleBar},
      {Look::MenuBarActive, Look::MenuBar}, {Look::StopIcon, Look::BoxText},
      {Look::Placeholder, Look::Label},     {Look::TitleButton, Look::TitleBar},
  };
  for (Palette palette : {Palette::Colour, Palette::Monochrome})
    for (const Pair& p : apart)
      EXPECT_FALSE(Same(StyleOf(p.a, palette), StyleOf(p.b, palette)))
          << static_cast<int>(p.a) << " vs " << static_cast<int>(p.b) << " in palette "
          << static_cast<int>(palette);
}

TEST(Looks, MonochromeUsesNoColourPairs) {
  for (int i = 0; i <= static_cast<int>(Look::Placeholder); ++i)
    EXPECT_EQ(StyleOf(static_cast<Look>(i), Palette::Monochrome).pair, 0) << i;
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
