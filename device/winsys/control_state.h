// What a window of one of the window system's own kinds keeps beside its
// record: the controls that hold more than their text (the edit field and
// the drop-down list), a message box's text and the help viewer's lines.
// Push buttons, static texts, dialogs and the program's windows keep none.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/core.h"

namespace dev::winsys {

struct EditState {
  std::vector<std::u16string> lines;
  int firstLine = 0;
  int firstColumn = 0;
};

struct ComboState {
  std::vector<std::u16string> items;
  int selected = -1;
  bool dropped = false;
  int highlighted = 0;
  int top = 0;           // first entry shown in the open list
  std::u16string typed;  // the letters typed in quick succession
  DWORD typedAt = 0;     // when the last of them came (tick count)
};

struct MessageBoxText {
  std::vector<std::u16string> lines;
  bool stopIcon = false;
  int rows = 0;  // the lines shown at once
  int top = 0;   // the first of them
  bool Scrolls() const { return rows < static_cast<int>(lines.size()); }
};

struct HelpViewerText {
  std::vector<std::u16string> lines;
  int top = 0;  // the first line shown
};

using ControlState = std::variant<std::monostate, EditState, ComboState, MessageBoxText, HelpViewerText>;

}  // namespace dev::winsys
