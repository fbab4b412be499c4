// COMBOBOX as a drop-down list: the closed box shows the choice on one row;
// Up/Down change it, Enter, F4, Alt+Down or a tap open the list below the box
// (or above it when there is more room there), where the arrows move, Enter or
// a tap picks, Home/End and the page keys go to the ends or a page on, the
// wheel scrolls it, and Esc closes. Letters typed in quick succession go to
// the first entry that starts with them, a single one to the next entry
// that starts with it, open or closed. The parent hears of every change of
// selection, opening, closing and focus change through WM_COMMAND.
#include <algorithm>
#include <string>
#include <vector>

#include "device/winsys/classes.h"
#include "device/winsys/popup.h"
#include "device/winsys/device_shell.h"
#include "device/winsys/system_classes.h"

namespace dev::winsys {
namespace {

// Letters further apart than this start a new word.
constexpr DWORD kTypingPause = 1000;

ComboState* StateOf(HWND hwnd) {
  Window* w = FindWindowRecord(hwnd);
  return w ? std::get_if<ComboState>(&w->control) : nullptr;
}

// The open list's rectangle: below the box, or above when that has more
// room; one row at least.
CellRect ListRect(const Window& w, int count) {
  CellRect box = ScreenRect(w);
  int below = kFirstWorkRow + kWorkRows - (box.row + 1);
  int above = box.row - kFirstWorkRow;
  int wanted = std::max(1, count);
  if (wanted <= below || below >= above)
    return CellRect{box.column, box.row + 1, box.width, std::min(wanted, below)};
  int rows = std::min(wanted, above);
  return CellRect{box.column, box.row - rows, box.width, rows};
}

void KeepInView(ComboState& s, int rows) {
  if (s.highlighted < s.top) s.top = s.highlighted;
  if (s.highlighted >= s.top + rows) s.top = s.highlighted - rows + 1;
  s.top = std::max(0, s.top);
}

void PaintList(HWND owner, Canvas& canvas, const CellRect& r) {
  const ComboState* s = StateOf(owner);
  if (!s) return;
  for (int i = 0; i < r.height; ++i) {
    int item = s->top + i;
    Look look = item == s->highlighted ? Look::ListSelected : Look::List;
    canvas.Fill(r.column, r.row + i, r.width, 1, U' ', look);
    if (item < static_cast<int>(s->items.size()))
      canvas.Text(r.column, r.row + i, s->items[static_cast<size_t>(item)], look, r.width);
  }
}

void Select(HWND hwnd, int index) {
  ComboState* s = StateOf(hwnd);
  if (!s || index == s->selected) return;
  s->selected = index;
  NotifyParent(hwnd, CBN_SELCHANGE);
}

void Open(HWND hwnd) {
  ComboState* s = StateOf(hwnd);
  if (!s || s->dropped) return;
  NotifyParent(hwnd, CBN_DROPDOWN);
  s = StateOf(hwnd);
  Window* w = FindWindowRecord(hwnd);
  if (!s || !w) return;
  s->dropped = true;
  s->highlighted = std::max(0, s->selected);
  CellRect r = ListRect(*w, static_cast<int>(s->items.size()));
  KeepInView(*s, r.height);
  OpenPopup(Popup{hwnd, r, PaintList});
}

// Closes the list; picks the highlighted entry when asked to.
void Close(HWND hwnd, bool pick) {
  ComboState* s = StateOf(hwnd);
  if (!s || !s->dropped) return;
  s->dropped = false;
  ClosePopup(hwnd);
  int choice = s->highlighted;
  bool valid = choice >= 0 && choice < static_cast<int>(s->items.size());
  NotifyParent(hwnd, CBN_CLOSEUP);
  if (pick && valid) Select(hwnd, choice);
}

constexpr int kFar = 1 << 24;

// The rows of the open list, or 0 when it is not open.
int OpenRows(const ComboState& s) {
  const Popup* p = CurrentPopup();
  return s.dropped && p ? p->rect.height : 0;
}

void MoveHighlight(HWND hwnd, int by) {
  ComboState* s = StateOf(hwnd);
  if (!s || s->items.empty() || !OpenRows(*s)) return;
  s->highlighted = std::clamp(s->highlighted + by, 0, static_cast<int>(s->items.size()) - 1);
  KeepInView(*s, OpenRows(*s));
}

// The wheel moves the open list's view; the highlight stays where it is.
void ScrollList(HWND hwnd, int lines) {
  ComboState* s = StateOf(hwnd);
  if (!s || !OpenRows(*s)) return;
  int last = std::max(0, static_cast<int>(s->items.size()) - OpenRows(*s));
  s->top = std::clamp(s->top + lines, 0, last);
}

// The closed list's choice moved to index, kept inside the list.
void SelectWithin(HWND hwnd, int index) {
  ComboState* s = StateOf(hwnd);
  if (!s || s->items.empty()) return;
  Select(hwnd, std::clamp(index, 0, static_cast<int>(s->items.size()) - 1));
}

void OnOpenListKey(HWND hwnd, const ComboState& s, WPARAM key) {
  switch (key) {
    case VK_UP: return MoveHighlight(hwnd, -1);
    case VK_DOWN: return MoveHighlight(hwnd, 1);
    case VK_PRIOR: return MoveHighlight(hwnd, -OpenRows(s));
    case VK_NEXT: return MoveHighlight(hwnd, OpenRows(s));
    case VK_HOME: return MoveHighlight(hwnd, -kFar);
    case VK_END: return MoveHighlight(hwnd, kFar);
    case VK_RETURN: return Close(hwnd, true);
    case VK_ESCAPE:
    case VK_F4: return Close(hwnd, false);
    default: return;
  }
}

void OnClosedListKey(HWND hwnd, const ComboState& s, WPARAM key) {
  switch (key) {
    case VK_RETURN:
    case VK_F4: return Open(hwnd);
    case VK_UP: return SelectWithin(hwnd, s.selected - 1);
    case VK_DOWN: return SelectWithin(hwnd, s.selected + 1);
    case VK_HOME: return SelectWithin(hwnd, 0);
    case VK_END: return SelectWithin(hwnd, kFar);
    default: return;
  }
}

void OnKey(HWND hwnd, WPARAM key) {
  ComboState* s = StateOf(hwnd);
  if (!s) return;
  if (s->dropped) return OnOpenListKey(hwnd, *s, key);
  OnClosedListKey(hwnd, *s, key);
}

// The first entry from start on, round the end, that begins with prefix
// (letter case aside); -1 for none.
int FindPrefix(const ComboState& s, std::u16string_view prefix, int start) {
  const int count = static_cast<int>(s.items.size());
  for (int step = 0; step < count; ++step) {
    const int i = (std::max(start, 0) + step) % count;
    const std::u16string_view item = s.items[static_cast<size_t>(i)];
    if (item.size() >= prefix.size() && SameName(item.substr(0, prefix.size()), prefix)) return i;
  }
  return -1;
}

// Letters typed in quick succession spell the start of an entry: the list
// goes to the first entry that starts with them. One letter, or the same
// letter again, steps on to the next entry that starts with it.
void OnCharacter(HWND hwnd, WPARAM typed) {
  ComboState* s = StateOf(hwnd);
  if (!s || typed <= u' ' || typed > 0xFFFF) return;
  const DWORD now = GetTickCount();
  if (now - s->typedAt > kTypingPause) s->typed.clear();
  s->typedAt = now;
  s->typed.push_back(static_cast<char16_t>(typed));
  const std::u16string_view word = s->typed;
  const bool oneLetter = word.find_first_not_of(word[0]) == std::u16string_view::npos;
  const int from = s->dropped ? s->highlighted : s->selected;
  const int found = oneLetter ? FindPrefix(*s, word.substr(0, 1), from + 1) : FindPrefix(*s, word, 0);
  if (found < 0) return;
  if (!s->dropped) return Select(hwnd, found);
  MoveHighlight(hwnd, found - s->highlighted);
}

void OnSysKey(HWND hwnd, WPARAM key) {
  ComboState* s = StateOf(hwnd);
  if (!s || (key != VK_DOWN && key != VK_UP)) return;
  if (s->dropped)
    Close(hwnd, true);
  else
    Open(hwnd);
}

void OnListTap(HWND hwnd, int row) {
  ComboState* s = StateOf(hwnd);
  if (!s) return;
  int item = s->top + row;
  if (item >= static_cast<int>(s->items.size())) return Close(hwnd, false);
  s->highlighted = item;
  Close(hwnd, true);
}

void OnBoxTap(HWND hwnd) {
  SetFocus(hwnd);
  if (ComboState* s = StateOf(hwnd); s && s->dropped)
    Close(hwnd, false);
  else
    Open(hwnd);
}

void OnKillFocus(HWND hwnd) {
  Close(hwnd, false);
  NotifyParent(hwnd, CBN_KILLFOCUS);
}

// The dialog manager's key at hand is Enter (lParam: the MSG, or null).
bool IsEnter(LPARAM msg) {
  const auto* m = reinterpret_cast<const MSG*>(msg);
  return m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN;
}

// Enter is the list's own, open or closed; an open list takes every key.
LRESULT DialogCode(const ComboState& s, LPARAM msg) {
  return kWantArrows | (s.dropped || IsEnter(msg) ? kWantAllKeys : 0);
}

// A new entry goes last, or in its place by letters for a sorted list.
LRESULT AddString(HWND hwnd, ComboState& s, LPARAM lParam) {
  auto* text = reinterpret_cast<LPCWSTR>(lParam);
  if (!text) return CB_ERR;
  std::u16string item(text);
  auto at = s.items.end();
  if (FindWindowRecord(hwnd)->style & CBS_SORT)
    at = std::upper_bound(s.items.begin(), s.items.end(), item,
                          [](const std::u16string& a, const std::u16string& b) { return LessIgnoringCase(a, b); });
  auto index = at - s.items.begin();
  s.items.insert(at, std::move(item));
  if (s.selected >= index) ++s.selected;
  return static_cast<LRESULT>(index);
}

LRESULT SetSelection(ComboState& s, WPARAM index) {
  if (index >= s.items.size()) {
    s.selected = -1;
    return CB_ERR;
  }
  s.selected = static_cast<int>(index);
  return s.selected;
}

LRESULT CopyItem(const ComboState& s, WPARAM index, LPARAM out) {
  if (index >= s.items.size()) return CB_ERR;
  const std::u16string& item = s.items[index];
  if (auto* buffer = reinterpret_cast<WCHAR*>(out)) {
    std::copy(item.begin(), item.end(), buffer);
    buffer[item.size()] = 0;
  }
  return static_cast<LRESULT>(item.size());
}

LRESULT ResetContent(HWND hwnd) {
  Close(hwnd, false);
  if (ComboState* now = StateOf(hwnd)) *now = ComboState{};
  return 0;
}

LRESULT ShowDropDown(HWND hwnd, WPARAM show) {
  if (show)
    Open(hwnd);
  else
    Close(hwnd, false);
  return TRUE;
}

LRESULT Message(HWND hwnd, ComboState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case CB_ADDSTRING: return AddString(hwnd, s, lParam);
    case CB_GETCOUNT: return static_cast<LRESULT>(s.items.size());
    case CB_GETCURSEL: return s.selected;
    case CB_SETCURSEL: return SetSelection(s, wParam);
    case CB_GETLBTEXT: return CopyItem(s, wParam, lParam);
    case CB_GETLBTEXTLEN: return CopyItem(s, wParam, 0);
    case CB_RESETCONTENT: return ResetContent(hwnd);
    case CB_SHOWDROPDOWN: return ShowDropDown(hwnd, wParam);
    case CB_GETDROPPEDSTATE: return s.dropped ? TRUE : FALSE;
    case WM_GETDLGCODE: return DialogCode(s, lParam);
    case WM_KEYDOWN: OnKey(hwnd, wParam); return 0;
    case WM_SYSKEYDOWN: OnSysKey(hwnd, wParam); return 0;
    case WM_CHAR: OnCharacter(hwnd, wParam); return 0;
    case WM_LBUTTONDOWN: OnBoxTap(hwnd); return 0;
    case kPopupTap: OnListTap(hwnd, static_cast<int>(wParam)); return 0;
    case WM_MOUSEWHEEL: ScrollList(hwnd, -static_cast<short>(HIWORD(wParam)) / 120); return 0;
    case kCancelMode: Close(hwnd, false); return 0;
    case WM_SETFOCUS: NotifyParent(hwnd, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS: OnKillFocus(hwnd); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// The template's height includes the dropped-down part; the box is one row.
void OnCreate(HWND hwnd) {
  Window* w = FindWindowRecord(hwnd);
  w->control = ComboState{};
  w->rect.height = 1;
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE) {
    OnCreate(hwnd);
    return 0;
  }
  ComboState* s = StateOf(hwnd);
  if (!s) return DefWindowProc(hwnd, message, wParam, lParam);
  return Message(hwnd, *s, message, wParam, lParam);
}

void PaintCombo(const Window& w, Canvas& canvas, const CellRect& a) {
  const auto* s = std::get_if<ComboState>(&w.control);
  Look look = GetFocus() == w.handle ? Look::ListFocused : Look::List;
  canvas.Fill(a.column, a.row, a.width, 1, U' ', look);
  if (s && s->selected >= 0)
    canvas.Text(a.column, a.row, s->items[static_cast<size_t>(s->selected)], look, a.width - 2);
  canvas.Put(a.column + a.width - 1, a.row, U'▼', look);
}

}  // namespace

WindowClass ComboBoxClass() {
  return WindowClass{.name = u"COMBOBOX", .proc = ComboProc, .paint = PaintCombo};
}

}  // namespace dev::winsys
