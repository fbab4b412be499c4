// Window classes: the program's (RegisterClass) and the window system's own
// (dialogs, the four controls, message boxes, the menu bar).
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "device/core/names.h"
#include "device/winsys/canvas.h"
#include "device/winsys/window.h"
#include "platform/core.h"

namespace dev::winsys {

// Draws a window into its screen rectangle.
using PaintProc = void (*)(const Window& window, Canvas& canvas, const CellRect& area);

struct WindowClass {
  std::u16string name;
  WNDPROC proc = nullptr;
  UINT style = 0;
  HICON icon = nullptr;
  HBRUSH background = nullptr;
  ATOM atom = 0;
  bool system = false;        // one of the window system's own
  PaintProc paint = nullptr;  // null: a plain ground
  bool drawnByShell = false;  // the menu bar: the shell draws it on the last row
  bool titlesItself = false;  // the shell's own windows: their text on the title bar
};

// The session's classes. A deque keeps each class where it is, so windows
// may point to theirs.
struct ClassRegistry {
  std::deque<WindowClass> registered;
  ATOM nextAtom = 0xC000;
  bool systemReady = false;
};

// The class of that name (names compare without regard to case), or null.
const WindowClass* FindClass(std::u16string_view name);

// A system class, registered once per session.
void RegisterSystemClass(WindowClass windowClass);

// Class and resource names compare as every name of the device does.
using core::LessIgnoringCase;
using core::SameName;

// A zero-terminated 16-bit text as a view; an empty view for null.
std::u16string_view TextOf(LPCWSTR text);

}  // namespace dev::winsys
