// Creating and destroying windows inside the window system.
#pragma once

#include <memory>
#include <string>

#include "device/winsys/window.h"

namespace dev::winsys {

struct WindowPlan {
  const WindowClass* windowClass = nullptr;
  std::u16string text{};
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parentOrOwner = nullptr;  // the parent of a child, the owner of the rest
  int id = 0;
  CellRect rect;
  std::unique_ptr<DialogState> dialog{};
  LPARAM createParam = 0;
};

// Creates the window and delivers WM_CREATE before it returns; null when the
// parent of a child is missing or the procedure refuses (-1).
HWND CreateWindowRecord(WindowPlan plan);

// The program's top-level window: the first one it created, to which the
// help key goes.
HWND ProgramWindow();

}  // namespace dev::winsys
