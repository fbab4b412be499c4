/*
 * Shows a help document as a full-screen modal window and scrolls it by whole lines.
 * OpenHelpViewer reads the document, wraps it to the text width and keeps the lines, with the
 * number of the top one, in the window record's control. The key, tap, wheel and paint code finds
 * that state again through the window. Each opening of a new window enters the modal state once,
 * and WM_DESTROY leaves it, so closing has to go through DestroyWindow.
 */
#include "device/winsys/help_viewer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "device/core/command_line.h"
#include "device/core/utf16.h"
#include "device/winsys/help_file.h"
#include "device/winsys/menu_bar.h"
#include "device/winsys/modal.h"
#include "device/winsys/popup.h"
#include "device/winsys/scroll_bar.h"
#include "device/winsys/device_shell.h"
#include "device/winsys/state.h"
#include "device/winsys/system_classes.h"
#include "device/winsys/windows.h"
#include "platform/shell.h"

namespace dev::winsys {
namespace {

// The screen between the title bar and the menu bar: the text with a
// column of margin on the left, the scroll bar in the last column, and the
// keys on the last row.
constexpr CellRect kArea{0, kFirstWorkRow, kScreenColumns, kWorkRows};
constexpr int kTextColumn = 1;
// One column is the left margin, one the scroll bar, and one stays blank between text and bar.
// OpenHelpViewer wraps to this same width, so a change here moves both.
constexpr int kTextWidth = kScreenColumns - 3;
constexpr int kTextRows = kWorkRows - 1;
constexpr std::u16string_view kKeys = u"Esc, q, Enter: back   Up, Down, PgUp, PgDn, Home, End: scroll";

// Null when the window is gone or its control holds something else, so callers test it before use.
HelpViewerText* StateOf(HWND hwnd) {
  Window* w = FindWindowRecord(hwnd);
  return w ? std::get_if<HelpViewerText>(&w->control) : nullptr;
}

// The largest top line that still fills the text rows: 140 lines on 21 rows give 119. A text that
// fits gives 0, which also means no scroll bar and no paging by tap.
int LastTop(const HelpViewerText& s) { return std::max(0, static_cast<int>(s.lines.size()) - kTextRows); }

void Scroll(HWND hwnd, int lines) {
  if (HelpViewerText* s = StateOf(hwnd)) s->top = std::clamp(s->top + lines, 0, LastTop(*s));
}

void Close(HWND hwnd) { DestroyWindow(hwnd); }

// A distance well past the ends, which Scroll clamps to the first or last position. It is small
// enough that adding it to a top line stays within an int.
constexpr int kFar = 1 << 24;

void OnKey(HWND hwnd, WPARAM key) {
  switch (key) {
    case VK_UP: return Scroll(hwnd, -1);
    case VK_DOWN: return Scroll(hwnd, 1);
    case VK_PRIOR: return Scroll(hwnd, -kTextRows);
    case VK_NEXT:
    case VK_SPACE: return Scroll(hwnd, kTextRows);
    case VK_HOME: return Scroll(hwnd, -kFar);
    case VK_END: return Scroll(hwnd, kFar);
    case VK_ESCAPE:
    case VK_RETURN: return Close(hwnd);
    default: return;
  }
}

// A tap on the scroll bar pages towards it; elsewhere it does nothing.
void OnTap(HWND hwnd, int x, int y) {
  HelpViewerText* s = StateOf(hwnd);
  // x and y count from the window's corner. The keys row is left out, and so is a text that fits,
  // since it has no bar.
  if (!s || x != kArea.width - 1 || y >= kTextRows || LastTop(*s) == 0) return;
  int thumb = ScrollThumb(kTextRows, s->top, LastTop(*s));
  Scroll(hwnd, y < thumb ? -kTextRows : y > thumb ? kTextRows : 0);
}

// "12-32/140": the lines shown and how many there are.
std::u16string Position(const HelpViewerText& s) {
  // The last line is capped by the count: on 21 rows, 10 lines give "1-10/10". An empty text gives
  // "0-0/0".
  const int count = static_cast<int>(s.lines.size());
  const int last = std::min(count, s.top + kTextRows);
  std::string text = std::to_string(count == 0 ? 0 : s.top + 1) + "-" + std::to_string(last) + "/" +
                     std::to_string(count);
  return core::FromUtf8(text);
}

void PaintViewer(const Window& w, Canvas& canvas, const CellRect& a) {
  canvas.Fill(a.column, a.row, a.width, a.height, U' ', Look::Dialog);
  const auto* s = std::get_if<HelpViewerText>(&w.control);
  if (!s) return;
  for (int r = 0; r < kTextRows; ++r) {
    const size_t line = static_cast<size_t>(s->top + r);
    if (line >= s->lines.size()) break;
    canvas.Text(a.column + kTextColumn, a.row + r, s->lines[line], Look::Label, kTextWidth);
  }
  if (LastTop(*s) > 0) PaintScrollBar(canvas, a.column + a.width - 1, a.row, kTextRows, true, s->top, LastTop(*s));
  const int keysRow = a.row + kTextRows;
  canvas.Fill(a.column, keysRow, a.width, 1, U' ', Look::MenuBar);
  canvas.Text(a.column + 1, keysRow, kKeys, Look::MenuBar, a.width - 2);
  const std::u16string position = Position(*s);
  // Right-aligned with one blank column after it. It is painted only if at least one blank also
  // separates it from the key hints.
  const int at = a.column + a.width - 1 - static_cast<int>(position.size());
  if (at > a.column + 1 + static_cast<int>(kKeys.size())) canvas.Text(at, keysRow, position, Look::MenuBar, a.width);
}

void OnCharacter(HWND hwnd, WPARAM typed) {
  if (typed == u'q' || typed == u'Q') Close(hwnd);
}

// The title bar's "ok", or a cancel.
void OnCommand(HWND hwnd, WPARAM command) {
  if (LOWORD(command) == IDOK || LOWORD(command) == IDCANCEL) Close(hwnd);
}

LRESULT CALLBACK ViewerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN: OnKey(hwnd, wParam); return 0;
    case WM_CHAR: OnCharacter(hwnd, wParam); return 0;
    case WM_COMMAND: OnCommand(hwnd, wParam); return 0;
    // The high word is a signed delta, positive for up: 120 scrolls by -1 line, -360 by 3.
    case WM_MOUSEWHEEL: Scroll(hwnd, -static_cast<short>(HIWORD(wParam)) / 120); return 0;
    case WM_LBUTTONDOWN: OnTap(hwnd, LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_DESTROY: LeaveModal(hwnd); return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

// The file's name is the command line's first word.
HelpDocument DocumentFor(std::u16string_view commandLine) {
  std::vector<std::string> words = core::process::SplitCommandLine(core::ToUtf8(commandLine));
  return LoadHelp(words.empty() ? std::u16string() : core::FromUtf8(words.front()));
}

}  // namespace

WindowClass HelpViewerClass() {
  return WindowClass{.name = kHelpViewerClass, .proc = ViewerProc, .paint = PaintViewer, .titlesItself = true};
}

// Closing does not reset the stored handle here; IfAlive is what turns a destroyed viewer into
// null.
HWND HelpViewer() { return IfAlive(Current().helpViewer); }

void OpenHelpViewer(std::u16string_view commandLine) {
  HelpDocument document = DocumentFor(commandLine);
  HelpViewerText state{LayOutHelp(document.blocks, kTextWidth)};
  // An open viewer keeps its window and gets new text, with a fresh state that starts at the top.
  // EnterModal is not called again, so the single LeaveModal on destruction still matches.
  if (Window* open = FindWindowRecord(HelpViewer())) {
    open->text = std::move(document.title);
    open->control = std::move(state);
    return;
  }
  // One thing open at a time: the viewer closes a menu or an open list.
  CloseMenu();
  CancelPopup();
  HWND viewer = CreateWindowRecord({.windowClass = FindClass(kHelpViewerClass),
                                    .text = std::move(document.title),
                                    .style = WS_POPUP | WS_VISIBLE,
                                    .rect = kArea});
  Current().helpViewer = viewer;
  Window* w = FindWindowRecord(viewer);
  if (!w) return;
  w->control = std::move(state);
  w->framed = true;
  w->shellFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_EMPTYMENU;
  // Above every window, the running modal ones too, with the keys and taps.
  EnterModal(viewer);
}

}  // namespace dev::winsys
