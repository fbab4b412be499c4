#include "device/term/looks.h"

#include <curses.h>

#include <array>

namespace dev::term {
namespace {

using winsys::Look;

struct Colours {
  short foreground;
  short background;
  attr_t attributes;
};

// Dark title bar with light text, light menu bar, menus and dialogs, fields
// and lists on cyan so their extent shows, the focused control in blue, and
// the stop icon white on red. Pair n + 1 draws Look n.
constexpr Colours ColoursOf(Look look) {
  switch (look) {
    case Look::Desktop:       return {COLOR_BLACK, COLOR_WHITE, A_NORMAL};
    case Look::TitleBar:      return {COLOR_WHITE, COLOR_BLUE, A_BOLD};
    case Look::TitleButton:   return {COLOR_BLUE, COLOR_WHITE, A_BOLD};
    case Look::MenuBar:       return {COLOR_BLACK, COLOR_WHITE, A_NORMAL};
    case Look::MenuBarActive: return {COLOR_WHITE, COLOR_BLUE, A_BOLD};
    case Look::Menu:          return {COLOR_BLACK, COLOR_WHITE, A_NORMAL};
    case Look::MenuSelected:  return {COLOR_WHITE, COLOR_BLUE, A_BOLD};
    case Look::Dialog:        return {COLOR_BLACK, COLOR_WHITE, A_NORMAL};
    case Look::Label:         return {COLOR_BLACK, COLOR_WHITE, A_NORMAL};
    case Look::Field:         return {COLOR_BLACK, COLOR_CYAN, A_NORMAL};
    case Look::FieldFocused:  return {COLOR_WHITE, COLOR_BLUE, A_BOLD};
    case Look::Button:        return {COLOR_BLACK, COLOR_WHITE, A_BOLD};
    case Look::ButtonFocused: return {COLOR_WHITE, COLOR_BLUE, A_BOLD};
    case Look::List:          return {COLOR_BLACK, COLOR_CYAN, A_NORMAL};
    case Look::ListFocused:   return {COLOR_WHITE, COLOR_BLUE, A_BOLD};
    case Look::ListSelected:  return {COLOR_WHITE, COLOR_BLUE, A_BOLD};
    case Look::ScrollBar:     return {COLOR_BLUE, COLOR_WHITE, A_NORMAL};
    case Look::BoxFrame:      return {COLOR_BLACK, COLOR_WHITE, A_BOLD};
    case Look::BoxText:       return {COLOR_BLACK, COLOR_WHITE, A_NORMAL};
    case Look::StopIcon:      return {COLOR_WHITE, COLOR_RED, A_BOLD};
    case Look::Placeholder:   return {COLOR_RED, COLOR_WHITE, A_BOLD};
  }
  return {COLOR_BLACK, COLOR_WHITE, A_NORMAL};
}

// Without colour: reverse video for the bars and whatever is chosen or
// focused, underline for the extent of fields and lists.
constexpr attr_t MonochromeOf(Look look) {
  switch (look) {
    case Look::TitleBar:      return A_REVERSE | A_BOLD;
    case Look::TitleButton:   return A_BOLD;
    case Look::MenuBar:       return A_REVERSE;
    case Look::MenuBarActive: return A_BOLD;
    case Look::MenuSelected:  return A_REVERSE;
    case Look::Field:         return A_UNDERLINE;
    case Look::FieldFocused:  return A_REVERSE;
    case Look::Button:        return A_BOLD;
    case Look::ButtonFocused: return A_REVERSE | A_BOLD;
    case Look::List:          return A_UNDERLINE;
    case Look::ListFocused:   return A_REVERSE;
    case Look::ListSelected:  return A_REVERSE;
    case Look::BoxFrame:      return A_BOLD;
    case Look::StopIcon:      return A_REVERSE | A_BOLD;
    case Look::Placeholder:   return A_BOLD;
    default:                  return A_NORMAL;
  }
}

constexpr int kLooks = static_cast<int>(Look::Placeholder) + 1;

}  // namespace

Palette ChoosePalette(bool terminalHasColours, const char* noColor) {
  bool userDeclined = noColor != nullptr && noColor[0] != '\0';
  return terminalHasColours && !userDeclined ? Palette::Colour : Palette::Monochrome;
}

void InitColourPairs() {
  for (int i = 0; i < kLooks; ++i) {
    Colours c = ColoursOf(static_cast<Look>(i));
    init_pair(static_cast<short>(i + 1), c.foreground, c.background);
  }
}

Style StyleOf(Look look, Palette palette) {
  if (palette == Palette::Monochrome) return {MonochromeOf(look), 0};
  return {ColoursOf(look).attributes, static_cast<short>(static_cast<int>(look) + 1)};
}

}  // namespace dev::term
