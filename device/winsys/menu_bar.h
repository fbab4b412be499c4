// The menu bar on the last row and the menu its buttons open above it.
#pragma once

#include <string>
#include <vector>

#include "device/winsys/canvas.h"
#include "device/winsys/screen_port.h"

namespace dev::winsys {

struct BarButton {
  std::u16string text;
  WORD command = 0;
  bool enabled = true;
  WORD popup = 0;
  int column = 0;
};

struct MenuBar {
  HWND bar = nullptr;
  HWND parent = nullptr;
  const MENUTEMPLATE* menu = nullptr;
  std::vector<BarButton> buttons;
};

// The session's menu bars, latest last, and the menu open above the shown
// one: the index of its button (-1: none) and the highlighted item.
struct MenuBars {
  std::vector<MenuBar> bars;
  int openButton = -1;
  int item = 0;
};

bool MenuOpen();
// F10 or Alt+F, which open the menu bar's menu and close it again.
bool IsMenuKey(const screen::Key& key);
// Opens the first button's menu.
void OpenMenuBarMenu();
void MenuKey(const screen::Key& key);
void MenuTap(int column, int row);
// A tap on the last row while no menu is open.
void MenuBarTap(int column);
void CloseMenu();

// The bar on the last row, and the open menu above it.
void PaintMenuBar(Canvas& canvas);
// The first column right of the shown bar's buttons; 0 without a bar.
int MenuBarButtonsEnd();

}  // namespace dev::winsys
