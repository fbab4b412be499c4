// The menu bar on the last row and the menu its buttons open above it.
#pragma once

#include "device/winsys/canvas.h"
#include "device/winsys/screen_port.h"

namespace dev::winsys {

bool MenuOpen();
// F10 or Alt+F: opens the first button's menu.
void OpenMenuBarMenu();
void MenuKey(const screen::Key& key);
void MenuTap(int column, int row);
// A tap on the last row while no menu is open.
void MenuBarTap(int column);
void CloseMenu();

// The bar on the last row, and the open menu above it.
void PaintMenuBar(Canvas& canvas);

void ResetMenuBars();

}  // namespace dev::winsys
