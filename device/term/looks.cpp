#include "device/term/looks.h"

#include <curses.h>

namespace dev::term {
namespace {

using winsys::Look;

// The fixed colours of a 256-colour terminal used here (16 to 231 are a
// 6 x 6 x 6 cube, 232 to 255 greys), which colour schemes leave alone.
constexpr short kInk = 16;       // #000000
constexpr short kWhite = 231;    // #ffffff: the paper of the focused field
constexpr short kPaper = 255;    // #eeeeee: dialogs
constexpr short kFace = 252;     // #d0d0d0: buttons, bars, menus and lists
constexpr short kTeal = 152;     // #afd7d7: fields
constexpr short kNavy = 18;      // #000087: the title bar
constexpr short kAccent = 25;    // #005faf: the focus and what is chosen
constexpr short kStop = 124;     // #af0000
constexpr short kNote = 229;     // #ffffaf: the device's notice

struct LookStyles {
  Colours colours256;
  Colours colours8;
  attr_t monochrome;
};

// A light dialog under a dark title bar. Fields on cyan, so that their
// extent shows; buttons, bars, menus and lists on a grey face where there are
// 256 colours (with eight, buttons keep the dialog's ground and are marked by
// their brackets, and menus and the menu bar take the fields' cyan). The
// focus and what is chosen: light text on blue, or on black with eight
// colours, whose one blue is the title bar's. The focused field, which is
// the report, is white paper, which long text reads best on, beside scroll
// bars that stand out from it. The device's notice on pale yellow, as a
// balloon is. Without colour: reverse video for the bars, the scroll bars
// and whatever is chosen or focused; underline for the extent of fields and
// lists, and for the title bar's lower edge, which would otherwise run into
// a focused list below it; the notice plain on the reversed bar.
constexpr LookStyles StylesOf(Look look) {
  constexpr attr_t kNone = A_NORMAL;
  switch (look) {
    case Look::Desktop:
    case Look::Dialog:
    case Look::Label:
    case Look::BoxText:
    case Look::BoxFrame:
      return {{kInk, kPaper, kNone}, {COLOR_BLACK, COLOR_WHITE, kNone}, kNone};
    case Look::TitleBar:
      return {{kWhite, kNavy, A_BOLD}, {COLOR_WHITE, COLOR_BLUE, A_BOLD}, A_REVERSE | A_UNDERLINE};
    case Look::TitleButton:
    case Look::Button:
      return {{kInk, kFace, kNone}, {COLOR_BLACK, COLOR_WHITE, kNone}, kNone};
    case Look::MenuBar:
      return {{kInk, kFace, kNone}, {COLOR_BLACK, COLOR_CYAN, kNone}, A_REVERSE};
    case Look::Menu:
      return {{kInk, kFace, kNone}, {COLOR_BLACK, COLOR_CYAN, kNone}, kNone};
    case Look::MenuBarActive:
      return {{kWhite, kAccent, A_BOLD}, {COLOR_WHITE, COLOR_BLACK, A_BOLD}, kNone};
    case Look::MenuSelected:
    case Look::ButtonFocused:
    case Look::ListFocused:
    case Look::ListSelected:
      return {{kWhite, kAccent, A_BOLD}, {COLOR_WHITE, COLOR_BLACK, A_BOLD}, A_REVERSE};
    case Look::Field:
      return {{kInk, kTeal, kNone}, {COLOR_BLACK, COLOR_CYAN, kNone}, A_UNDERLINE};
    case Look::FieldFocused:
      return {{kInk, kWhite, kNone}, {COLOR_BLACK, COLOR_WHITE, kNone}, kNone};
    case Look::List:
      return {{kInk, kFace, kNone}, {COLOR_BLACK, COLOR_CYAN, kNone}, A_UNDERLINE};
    case Look::ScrollBar:
      return {{kAccent, kFace, kNone}, {COLOR_BLUE, COLOR_CYAN, kNone}, A_REVERSE};
    case Look::StopIcon:
      return {{kWhite, kStop, A_BOLD}, {COLOR_WHITE, COLOR_RED, A_BOLD}, A_REVERSE};
    case Look::Notice:
      return {{kInk, kNote, kNone}, {COLOR_BLACK, COLOR_YELLOW, kNone}, kNone};
    case Look::Placeholder:
      return {{kStop, kPaper, kNone}, {COLOR_RED, COLOR_WHITE, kNone}, A_UNDERLINE};
  }
  return {{kInk, kPaper, kNone}, {COLOR_BLACK, COLOR_WHITE, kNone}, kNone};
}

constexpr int kLooks = static_cast<int>(Look::Placeholder) + 1;

}  // namespace

Palette ChoosePalette(int colours, const char* noColor) {
  bool userDeclined = noColor != nullptr && noColor[0] != '\0';
  if (userDeclined || colours < 8) return Palette::Monochrome;
  return colours == 256 ? Palette::Colours256 : Palette::Colours8;
}

Colours ColoursOf(Look look, Palette palette) {
  LookStyles styles = StylesOf(look);
  return palette == Palette::Colours256 ? styles.colours256 : styles.colours8;
}

void InitColourPairs(Palette palette) {
  for (int i = 0; i < kLooks; ++i) {
    Colours c = ColoursOf(static_cast<Look>(i), palette);
    init_pair(static_cast<short>(i + 1), c.foreground, c.background);
  }
}

Style StyleOf(Look look, Palette palette) {
  if (palette == Palette::Monochrome) return {StylesOf(look).monochrome, 0};
  return {ColoursOf(look, palette).attributes, static_cast<short>(static_cast<int>(look) + 1)};
}

}  // namespace dev::term
