// The shell's menu bar, built from three resources: the bar (RCDATA words:
// menu id, button count, then per button image, command, state, style,
// string id, 0, popup index), the menu (RT_MENU) whose popups the buttons
// open, and the string table (RT_STRING) that holds the buttons' texts.
#include "device/winsys/menu_bar.h"

#include <algorithm>

#include "device/winsys/modal.h"
#include "device/winsys/resources.h"
#include "device/winsys/device_shell.h"
#include "device/winsys/state.h"
#include "device/winsys/system_classes.h"
#include "device/winsys/windows.h"
#include "platform/shell.h"

namespace dev::winsys {
namespace {

constexpr size_t kWordsPerButton = 7;
constexpr int kBarRow = kScreenRows - 1;

MenuBars& state() { return Current().menuBars; }

// The bar the shell shows: the latest one whose windows are alive; none
// while its window lies beneath a running modal one, whose commands it
// would send past that window.
const MenuBar* ShownBar() {
  // The result points into the list of bars, so it must not be kept across SHCreateMenuBar, which
  // may move them.
  if (MenuBarEmptied()) return nullptr;
  auto& bars = state().bars;
  for (auto it = bars.rbegin(); it != bars.rend(); ++it)
    if (FindWindowRecord(it->bar) && FindWindowRecord(it->parent))
      return BelowModal(TopLevelOf(it->parent)) ? nullptr : &*it;
  return nullptr;
}

// Null means the button has no menu: its popup index lies outside the bar's menu. Press then sends
// the button's command instead.
const MENUPOPUPTEMPLATE* PopupOf(const MenuBar& bar, const BarButton& button) {
  if (!bar.menu || button.popup >= bar.menu->count) return nullptr;
  return &bar.menu->popups[button.popup];
}

std::u16string StringById(HINSTANCE module, UINT id) {
  std::u16string found;
  ForEachResource(module, MAKEINTRESOURCE(RT_STRING), [&](const RESOURCEENTRY& e) {
    const auto* entries = static_cast<const STRINGTABLEENTRY*>(e.data);
    // The search does not stop at a match, so the last entry with the id wins. An id that is not
    // found leaves the text empty.
    for (size_t i = 0; entries && i < e.size / sizeof(STRINGTABLEENTRY); ++i)
      if (entries[i].id == id && entries[i].text) found = entries[i].text;
  });
  return found;
}

struct MenuArea {
  CellRect rect;
  const MENUPOPUPTEMPLATE* popup = nullptr;
};

// The open menu is worked out anew from the shown bar and the button index on each call. A menu
// thus counts as closed as soon as its bar dies or falls beneath a modal window, without anyone
// calling CloseMenu.
MenuArea OpenArea() {
  const MenuBar* bar = ShownBar();
  MenuBars& s = state();
  // The index may have been set for another bar, hence the check against this one's buttons.
  if (!bar || s.openButton < 0 || s.openButton >= static_cast<int>(bar->buttons.size())) return {};
  const BarButton& button = bar->buttons[static_cast<size_t>(s.openButton)];
  const MENUPOPUPTEMPLATE* popup = PopupOf(*bar, button);
  if (!popup) return {};
  int width = 0;
  for (WORD i = 0; i < popup->count; ++i)
    width = std::max(
        width,
        static_cast<int>(std::u16string_view(popup->items[i].text ? popup->items[i].text : u"").size()));
  int rows = std::min<int>(popup->count, kWorkRows);
  // Under its button, moved left as far as it takes to stay on the screen.
  int columns = std::min(width + 2, kScreenColumns);
  // The button's text starts one column right of its left blank, so a button at column 1 with a
  // widest item of 10 gets a menu of 12 columns from column 0. The cap on columns keeps the upper
  // bound from going below 0, which std::clamp requires.
  int column = std::clamp(button.column - 1, 0, kScreenColumns - columns);
  return MenuArea{CellRect{column, kBarRow - rows, columns, rows}, popup};
}

void Choose(int item) {
  const MenuBar* bar = ShownBar();
  // Taken before CloseMenu, after which OpenArea finds no menu.
  MenuArea area = OpenArea();
  CloseMenu();
  // An item outside the popup closes the menu without a command.
  if (!bar || !area.popup || item < 0 || item >= area.popup->count) return;
  PostMessage(bar->parent, WM_COMMAND, area.popup->items[item].id, 0);
}

bool OpensMenu(const MenuBar& bar, const BarButton& button) { return button.enabled && PopupOf(bar, button); }

void OpenMenuOf(int button) {
  state().openButton = button;
  // CloseMenu leaves the old highlight in place, so opening has to reset it.
  state().item = 0;
}

void Press(const MenuBar& bar, int index) {
  const BarButton& button = bar.buttons[static_cast<size_t>(index)];
  if (!button.enabled) return;
  if (PopupOf(bar, button))
    OpenMenuOf(index);
  else
    PostMessage(bar.parent, WM_COMMAND, button.command, 0);
}

// Does no work of its own: the bar is painted by PaintMenuBar and tapped through MenuBarTap. The
// window gives the caller a handle, and ShownBar drops the bar once it is gone.
LRESULT CALLBACK MenuBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// A typed letter, as menus take them: the one item that starts with it is
// chosen; of several, the next is highlighted.
void MenuLetter(const MENUPOPUPTEMPLATE& popup, char32_t typed) {
  // Such a character does not fit in one UTF-16 unit and cannot be compared with a first letter.
  if (typed > 0xFFFF) return;
  auto letter = static_cast<char16_t>(typed);
  std::vector<int> starting;
  for (WORD i = 0; i < popup.count; ++i)
    if (SameName(TextOf(popup.items[i].text).substr(0, 1), std::u16string_view(&letter, 1)))
      starting.push_back(i);
  if (starting.size() == 1) return Choose(starting[0]);
  int& item = state().item;
  // With matches at 1, 4 and 6, a highlight on 4 moves to 6, and one on 6 wraps round to 1.
  auto next = std::find_if(starting.begin(), starting.end(), [&](int i) { return i > item; });
  if (next != starting.end())
    item = *next;
  else if (!starting.empty())
    item = starting[0];
}

// Left and Right go to the menu of the neighbouring button, round the ends.
void NeighbourMenu(int by) {
  const MenuBar* bar = ShownBar();
  if (!bar) return;
  int count = static_cast<int>(bar->buttons.size());
  // Stops short of a full round, so with no other menu to go to the open one stays as it is.
  for (int step = 1, at = state().openButton; step < count; ++step) {
    // The remainder of a negative number is negative in C++, hence the second step: from button 0
    // of 3 going left, -1 becomes 2.
    int i = ((at + by * step) % count + count) % count;
    const BarButton& b = bar->buttons[static_cast<size_t>(i)];
    if (OpensMenu(*bar, b)) return OpenMenuOf(i);
  }
}

}  // namespace

WindowClass MenuBarClass() {
  return WindowClass{.name = kMenuBarClass, .proc = MenuBarProc, .drawnByShell = true};
}

bool MenuOpen() { return OpenArea().popup != nullptr; }

// Buttons that are disabled or only send a command are passed over; if none has a menu, nothing
// opens.
void OpenMenuBarMenu() {
  const MenuBar* bar = ShownBar();
  if (!bar) return;
  for (size_t i = 0; i < bar->buttons.size(); ++i)
    if (OpensMenu(*bar, bar->buttons[i])) return OpenMenuOf(static_cast<int>(i));
}

void CloseMenu() { state().openButton = -1; }

bool IsMenuKey(const screen::Key& key) {
  return key.code == screen::KeyCode::F10 ||
         (key.alt && key.code == screen::KeyCode::Character && (key.ch == U'f' || key.ch == U'F'));
}

// Call it only while MenuOpen() is true, as OnKey in the input code does: the popup is used
// without a null check.
void MenuKey(const screen::Key& key) {
  if (IsMenuKey(key)) return CloseMenu();
  MenuArea area = OpenArea();
  int count = area.popup->count;
  int& item = state().item;
  switch (key.code) {
    // Adding count - 1 steps back without going negative: from item 0 of 4 it gives 3.
    case screen::KeyCode::Up: item = (item + count - 1) % count; break;
    case screen::KeyCode::Down: item = (item + 1) % count; break;
    case screen::KeyCode::Home: item = 0; break;
    case screen::KeyCode::End: item = count - 1; break;
    case screen::KeyCode::Left: NeighbourMenu(-1); break;
    case screen::KeyCode::Right: NeighbourMenu(1); break;
    case screen::KeyCode::Enter:
    case screen::KeyCode::Space: Choose(item); break;
    case screen::KeyCode::Escape: CloseMenu(); break;
    case screen::KeyCode::Character:
      // With Alt or Ctrl held, a character picks nothing and the menu stays open.
      if (!key.alt && !key.ctrl) MenuLetter(*area.popup, key.ch);
      break;
    default: break;
  }
}

// A tap outside the menu only closes it. That includes the bar itself, so changing to another
// button's menu takes a second tap.
void MenuTap(int column, int row) {
  MenuArea area = OpenArea();
  if (area.rect.Contains(column, row)) return Choose(row - area.rect.row);
  CloseMenu();
}

void MenuBarTap(int column) {
  const MenuBar* bar = ShownBar();
  if (!bar) return;
  for (size_t i = 0; i < bar->buttons.size(); ++i) {
    const BarButton& b = bar->buttons[i];
    // A button covers its text and a blank on each side: a text of 4 at column 1 takes taps on
    // columns 0 to 5. The next button's text starts at 7 and its area at 6, so the areas do not
    // overlap.
    if (column >= b.column - 1 && column <= b.column + static_cast<int>(b.text.size()))
      return Press(*bar, static_cast<int>(i));
  }
}

void PaintMenuBar(Canvas& canvas) {
  // Cleared even without a bar, so a bar no longer shown leaves nothing behind on the row.
  canvas.Fill(0, kBarRow, kScreenColumns, 1, U' ', Look::MenuBar);
  const MenuBar* bar = ShownBar();
  if (!bar) return;
  for (size_t i = 0; i < bar->buttons.size(); ++i) {
    const BarButton& b = bar->buttons[i];
    bool open = state().openButton == static_cast<int>(i) && MenuOpen();
    Look look = open ? Look::MenuBarActive : Look::MenuBar;
    // The same cells MenuBarTap accepts; change the two together.
    int width = static_cast<int>(b.text.size()) + 2;
    canvas.Fill(b.column - 1, kBarRow, width, 1, U' ', look);
    canvas.Text(b.column, kBarRow, b.text, look, width - 2);
  }
  MenuArea area = OpenArea();
  if (!area.popup) return;
  const CellRect& r = area.rect;
  for (int i = 0; i < r.height; ++i) {
    Look look = i == state().item ? Look::MenuSelected : Look::Menu;
    canvas.Fill(r.column, r.row + i, r.width, 1, U' ', look);
    canvas.Text(r.column + 1, r.row + i, TextOf(area.popup->items[i].text), look, r.width - 2);
  }
}

int MenuBarButtonsEnd() {
  const MenuBar* bar = ShownBar();
  if (!bar || bar->buttons.empty()) return 0;
  const BarButton& last = bar->buttons.back();
  // Past the blank that follows the last text: a text of 4 at column 1 ends the buttons at 6.
  return last.column + static_cast<int>(last.text.size()) + 1;
}

}  // namespace dev::winsys

using namespace dev::winsys;

// Checks both resources before it creates anything, then adds the new bar as the latest, which
// ShownBar looks at first. The handle in pmbi is cleared at the start, so it stays null on each
// failure after that.
BOOL SHCreateMenuBar(SHMENUBARINFO* pmbi) {
  if (!pmbi) return FALSE;
  pmbi->hwndMB = nullptr;
  if (!FindWindowRecord(pmbi->hwndParent)) return FALSE;
  const RESOURCEENTRY* barEntry =
      FindResourceEntry(pmbi->hInstRes, MAKEINTRESOURCE(pmbi->nToolBarId), MAKEINTRESOURCE(SHMENUBAR));
  if (!barEntry || !barEntry->data || barEntry->size < 2 * sizeof(WORD)) return FALSE;
  const auto* words = static_cast<const WORD*>(barEntry->data);
  size_t count = words[1];
  // Makes sure all the buttons lie inside the resource before any is read: 2 buttons need 2 + 2 *
  // 7 = 16 words.
  if (barEntry->size / sizeof(WORD) < 2 + count * kWordsPerButton) return FALSE;
  const RESOURCEENTRY* menuEntry =
      FindResourceEntry(pmbi->hInstRes, MAKEINTRESOURCE(words[0]), MAKEINTRESOURCE(RT_MENU));
  if (!menuEntry || !menuEntry->data) return FALSE;

  MenuBar bar;
  bar.parent = pmbi->hwndParent;
  // Points into the resource without copying, so that data must outlive the bar.
  bar.menu = static_cast<const MENUTEMPLATE*>(menuEntry->data);
  // Leaves column 0 for the first button's left blank.
  int column = 1;
  for (size_t i = 0; i < count; ++i) {
    const WORD* b = words + 2 + i * kWordsPerButton;
    BarButton button;
    button.command = b[1];
    button.enabled = (b[2] & TBSTATE_ENABLED) != 0;
    button.text = StringById(pmbi->hInstRes, b[4]);
    button.popup = b[6];
    button.column = column;
    // Makes room for this button's right blank and the next one's left blank.
    column += static_cast<int>(button.text.size()) + 2;
    bar.buttons.push_back(std::move(button));
  }
  bar.bar = CreateWindowRecord({.windowClass = FindClass(kMenuBarClass),
                                .style = WS_VISIBLE,
                                .parentOrOwner = TopLevelOf(pmbi->hwndParent),
                                .rect = CellRect{0, kBarRow, kScreenColumns, 1}});
  // Nothing has been added to the session's bars yet, so there is nothing to undo.
  if (!bar.bar) return FALSE;
  pmbi->hwndMB = bar.bar;
  state().bars.push_back(std::move(bar));
  return TRUE;
}
