// EDIT, read-only as the program uses it. A single-line field shows its
// text from the start and scrolls sideways with the caret keys; a
// multi-line field splits its text at CR LF (or LF), never wraps, and
// scrolls with the arrows, PageUp/PageDown, Home/End and the wheel, with a
// scroll bar for each of WS_VSCROLL and WS_HSCROLL. A multi-line field
// expands tabs to the terminal's stops (every 8 columns), as reports align
// their columns with them; a single-line field shows them as the control
// characters they are. A field with a border shows its extent.
#include <algorithm>
#include <string>
#include <vector>

#include "device/core/utf16.h"
#include "device/winsys/scroll_bar.h"
#include "device/winsys/system_classes.h"

namespace dev::winsys {
namespace {

constexpr size_t kTabStop = 8;

bool MultiLine(const Window& w) { return (w.style & ES_MULTILINE) != 0; }

// The second half of a surrogate pair, drawn in the cell of the first.
bool JoinsPrevious(std::u16string_view line, size_t i) {
  return i > 0 && core::CharacterAt(line, i - 1).units == 2;
}

// Tabs as blanks up to the next stop; columns are counted as drawn, a
// surrogate pair taking one.
std::u16string ExpandTabs(std::u16string line) {
  if (line.find(u'\t') == std::u16string::npos) return line;
  std::u16string out;
  size_t column = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == u'\t') {
      size_t blanks = kTabStop - column % kTabStop;
      out.append(blanks, u' ');
      column += blanks;
      continue;
    }
    out += line[i];
    if (!JoinsPrevious(line, i)) ++column;
  }
  return out;
}

std::vector<std::u16string> SplitLines(const std::u16string& text, bool multiLine) {
  if (!multiLine) return {text};
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find(u'\n', start);
    std::u16string line =
        text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (end != std::u16string::npos && !line.empty() && line.back() == u'\r') line.pop_back();
    lines.push_back(ExpandTabs(std::move(line)));
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The text area and the bars: a bar takes a column (or row) only when the
// field is tall enough to keep a row of text beside it.
struct Layout {
  CellRect text;
  bool vertical = false;
  bool horizontal = false;
};

Layout LayoutOf(const Window& w, const CellRect& a) {
  Layout l{a};
  if (!MultiLine(w) || a.height < 2) return l;
  l.vertical = (w.style & WS_VSCROLL) != 0 && a.width > 1;
  l.horizontal = (w.style & WS_HSCROLL) != 0;
  if (l.vertical) --l.text.width;
  if (l.horizontal) --l.text.height;
  return l;
}

int LongestLine(const EditState& s) {
  size_t n = 0;
  for (const auto& l : s.lines) n = std::max(n, l.size());
  return static_cast<int>(n);
}

void Clamp(const Window& w, EditState& s) {
  Layout l = LayoutOf(w, w.rect);
  int lastLine = std::max(0, static_cast<int>(s.lines.size()) - l.text.height);
  int lastColumn = std::max(0, LongestLine(s) - l.text.width);
  s.firstLine = std::clamp(s.firstLine, 0, lastLine);
  s.firstColumn = std::clamp(s.firstColumn, 0, lastColumn);
}

EditState* StateOf(HWND hwnd) {
  Window* w = FindWindowRecord(hwnd);
  return w ? std::get_if<EditState>(&w->control) : nullptr;
}

void Scroll(HWND hwnd, int columns, int lines) {
  Window* w = FindWindowRecord(hwnd);
  EditState* s = StateOf(hwnd);
  if (!s) return;
  s->firstColumn += columns;
  s->firstLine += lines;
  Clamp(*w, *s);
}

void OnKey(HWND hwnd, WPARAM key) {
  Window* w = FindWindowRecord(hwnd);
  EditState* s = StateOf(hwnd);
  if (!s) return;
  int page = std::max(1, LayoutOf(*w, w->rect).text.height);
  constexpr int kFar = 1 << 24;
  switch (key) {
    case VK_UP: Scroll(hwnd, 0, -1); break;
    case VK_DOWN: Scroll(hwnd, 0, 1); break;
    case VK_PRIOR: Scroll(hwnd, 0, -page); break;
    case VK_NEXT: Scroll(hwnd, 0, page); break;
    case VK_LEFT: Scroll(hwnd, -1, 0); break;
    case VK_RIGHT: Scroll(hwnd, 1, 0); break;
    case VK_HOME: Scroll(hwnd, -kFar, -kFar); break;
    case VK_END: Scroll(hwnd, MultiLine(*w) ? -kFar : kFar, kFar); break;
    default: break;
  }
}

// A tap on a bar pages towards it, as on the device; on the text it only
// takes the focus.
void OnTap(HWND hwnd, int x, int y) {
  SetFocus(hwnd);
  Window* w = FindWindowRecord(hwnd);
  EditState* s = StateOf(hwnd);
  if (!w || !s) return;
  Layout l = LayoutOf(*w, CellRect{0, 0, w->rect.width, w->rect.height});
  auto page = [](int at, int thumb, int size) { return at < thumb ? -size : at > thumb ? size : 0; };
  if (l.vertical && x == w->rect.width - 1 && y < l.text.height) {
    int thumb = ScrollThumb(l.text.height, s->firstLine, static_cast<int>(s->lines.size()) - l.text.height);
    Scroll(hwnd, 0, page(y, thumb, l.text.height));
  } else if (l.horizontal && y == w->rect.height - 1 && x < l.text.width) {
    int thumb = ScrollThumb(l.text.width, s->firstColumn, LongestLine(*s) - l.text.width);
    Scroll(hwnd, page(x, thumb, l.text.width), 0);
  }
}

void PaintEdit(const Window& w, Canvas& canvas, const CellRect& a) {
  const auto* s = std::get_if<EditState>(&w.control);
  bool bordered = (w.style & WS_BORDER) != 0;
  Look look = !bordered ? Look::Label : GetFocus() == w.handle ? Look::FieldFocused : Look::Field;
  canvas.Fill(a.column, a.row, a.width, a.height, U' ', look);
  if (!s) return;
  Layout l = LayoutOf(w, a);
  for (int r = 0; r < l.text.height; ++r) {
    size_t line = static_cast<size_t>(s->firstLine + r);
    if (line >= s->lines.size()) break;
    std::u16string_view text = s->lines[line];
    if (static_cast<size_t>(s->firstColumn) >= text.size()) continue;
    canvas.Text(l.text.column, l.text.row + r, text.substr(static_cast<size_t>(s->firstColumn)), look,
                l.text.width);
  }
  if (l.vertical)
    PaintScrollBar(canvas, a.column + a.width - 1, a.row, l.text.height, true, s->firstLine,
                   static_cast<int>(s->lines.size()) - l.text.height);
  if (l.horizontal)
    PaintScrollBar(canvas, a.column, a.row + a.height - 1, l.text.width, false, s->firstColumn,
                   LongestLine(*s) - l.text.width);
}

// The lines shown come from the window's text, from the top again.
void TakeText(HWND hwnd) {
  if (Window* w = FindWindowRecord(hwnd)) w->control = EditState{SplitLines(w->text, MultiLine(*w))};
}

LRESULT OnSetText(HWND hwnd, LPARAM text) {
  DefWindowProc(hwnd, WM_SETTEXT, 0, text);
  TakeText(hwnd);
  return TRUE;
}

LRESULT LineCount(HWND hwnd) {
  const EditState* s = StateOf(hwnd);
  return s ? static_cast<LRESULT>(s->lines.size()) : 0;
}

LRESULT FirstVisibleLine(HWND hwnd) {
  const EditState* s = StateOf(hwnd);
  return s ? s->firstLine : 0;
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: TakeText(hwnd); return 0;
    case WM_SETTEXT: return OnSetText(hwnd, lParam);
    case WM_GETDLGCODE: return kWantArrows;
    case WM_KEYDOWN: OnKey(hwnd, wParam); return 0;
    case WM_MOUSEWHEEL: Scroll(hwnd, 0, -static_cast<short>(HIWORD(wParam)) / 120); return 0;
    case WM_LBUTTONDOWN: OnTap(hwnd, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_SETFOCUS: NotifyParent(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: NotifyParent(hwnd, EN_KILLFOCUS); return 0;
    case EM_LINESCROLL: Scroll(hwnd, static_cast<int>(wParam), static_cast<int>(lParam)); return TRUE;
    case EM_GETLINECOUNT: return LineCount(hwnd);
    case EM_GETFIRSTVISIBLELINE: return FirstVisibleLine(hwnd);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

WindowClass EditClass() {
  return WindowClass{.name = u"EDIT", .proc = EditProc, .paint = PaintEdit};
}

}  // namespace dev::winsys
