// The window record and the table that holds every window behind a
// generation-counted handle: a handle of a destroyed window finds nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device/winsys/control_state.h"
#include "platform/core.h"

namespace dev::winsys {

struct WindowClass;

// A rectangle of screen cells.
struct CellRect {
  int column = 0;
  int row = 0;
  int width = 0;
  int height = 0;
  bool Contains(int c, int r) const {
    return c >= column && c < column + width && r >= row && r < row + height;
  }
};

struct DialogState {
  DLGPROC proc = nullptr;
  bool ended = false;
  INT_PTR result = 0;
  HWND lastFocus = nullptr;  // the control to give the focus back to
};

struct Window {
  HWND handle = nullptr;
  const WindowClass* windowClass = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::u16string text;
  HWND parent = nullptr;  // child windows: the window they lie in
  HWND owner = nullptr;   // top-level windows: the window they belong to
  int id = 0;
  CellRect rect;  // children: from the parent's client origin; else the screen
  HICON smallIcon = nullptr;
  HICON bigIcon = nullptr;
  std::vector<HWND> children;  // creation order, which is the keyboard order
  std::unique_ptr<DialogState> dialog;
  ControlState control;  // what a window of the system's own kinds keeps
  // Framing asked for by SHInitDialog.
  bool framed = false;
  DWORD shellFlags = 0;
  bool doneHidden = false;
  bool destroying = false;

  bool IsChild() const { return (style & WS_CHILD) != 0; }
  bool Visible() const { return (style & WS_VISIBLE) != 0; }
  bool Enabled() const { return (style & WS_DISABLED) == 0; }
};

// Every window of the session. A handle is its slot and the generation the
// slot had when the window came in; generations are never given twice in a
// process, so a handle from an earlier session finds nothing either.
struct WindowTable {
  struct Slot {
    std::unique_ptr<Window> window;
    uint32_t generation = 0;
  };
  std::vector<Slot> slots;
  std::vector<size_t> freeSlots;
  std::vector<HWND> topLevel;  // bottom to top
};

// The live window of a handle, or null (empty, destroyed or foreign handle).
Window* FindWindowRecord(HWND handle);

// The handle when it names a live window, else null.
inline HWND IfAlive(HWND handle) { return FindWindowRecord(handle) ? handle : nullptr; }

// Takes a new window into the table and gives it its handle.
Window& AddWindow(std::unique_ptr<Window> window);

// Frees the record; its handle stays harmless.
void RemoveWindow(HWND handle);

// Top-level windows, bottom to top.
std::vector<HWND>& TopLevelOrder();

// The screen rectangle of a window: its own for a top-level window, offset
// by its parents' for a child.
CellRect ScreenRect(const Window& window);

// True when the window is outer or lies in it.
bool WithinWindow(HWND inner, HWND outer);

// The top-level window a window lies in (itself when top-level).
HWND TopLevelOf(HWND handle);

// True when the window and every parent up to its top-level window are
// visible (or enabled).
bool ShownOnScreen(HWND handle);
bool EnabledWithParents(HWND handle);

// Handles that name a window of another process (FindWindow's peers).
HWND PeerHandle(int peer);
int PeerOf(HWND handle);  // 0 when the handle names no peer

}  // namespace dev::winsys
