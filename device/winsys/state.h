// Everything the window system remembers, in one place. A reset replaces it
// whole (ResetForTest), so a part added here can never be left over from an
// earlier session. What stays for the whole process lies outside on purpose:
// the window handles' generation counter (window_table.cpp), so that no
// handle is given twice; the stock brush (resources.cpp) and the HTML
// library (html_library.cpp), which never change once made.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/winsys/classes.h"
#include "device/winsys/frame.h"
#include "device/winsys/menu_bar.h"
#include "device/winsys/message_queue.h"
#include "device/winsys/popup.h"
#include "device/winsys/window.h"

namespace dev::winsys {

struct State {
  // Named by the start-up: a module's handle is its place here, from 1;
  // the folders a help file is looked for in, or what finds them.
  std::vector<const RESOURCETABLE*> modules;
  std::vector<std::string> helpFolders;
  std::function<std::vector<std::string>()> findHelpFolders;

  ClassRegistry classes;
  WindowTable windows;
  HWND programWindow = nullptr;  // the program's first top-level window
  HWND helpViewer = nullptr;
  HWND focus = nullptr;
  std::vector<HWND> modal;     // the running modal windows, innermost last
  std::optional<Popup> popup;  // the open drop-down list
  MenuBars menuBars;
  std::optional<std::u16string> title;  // the program's title-bar text, once set
  MessageQueue queue;
  PresentedFrame frame;
};

// The state of the running session.
State& Current();

}  // namespace dev::winsys
