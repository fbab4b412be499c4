// Message boxes: a modal framed box with the caption in its top edge, the
// text (line feeds as line breaks, long lines wrapped at blanks), a stop
// icon for the stop style and an "OK" button. Enter, Space, Esc or a tap on
// OK close it; it always answers IDOK. A text longer than the screen has
// rows for scrolls, with a bar, by the arrows, PageUp/PageDown, Home/End
// and the wheel, so that none of it is lost.
#include <algorithm>
#include <string>
#include <vector>

#include "device/winsys/classes.h"
#include "device/winsys/dialog.h"
#include "device/winsys/screen_port.h"
#include "device/winsys/scroll_bar.h"
#include "device/winsys/device_shell.h"
#include "device/winsys/system_classes.h"
#include "device/winsys/text_wrap.h"

namespace dev::winsys {
namespace {

constexpr int kMaxTextWidth = 60;
constexpr int kIconWidth = 4;  // "(X)" and a blank
constexpr std::u16string_view kOk = u"OK";
constexpr int kButtonWidth = 6;

std::vector<std::u16string> Lines(std::u16string_view text, size_t width) {
  std::vector<std::u16string> lines;
  while (true) {
    size_t end = text.find(u'\n');
    std::u16string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    WrapAtBlanks(line, width, lines);
    if (end == std::u16string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

// The frame, with the caption in its top edge.
void PaintFrame(const Window& w, Canvas& canvas, const CellRect& a) {
  canvas.Fill(a.column, a.row, a.width, a.height, U' ', Look::BoxText);
  int right = a.column + a.width - 1;
  int bottom = a.row + a.height - 1;
  for (int c = a.column + 1; c < right; ++c) {
    canvas.Put(c, a.row, U'─', Look::BoxFrame);
    canvas.Put(c, bottom, U'─', Look::BoxFrame);
  }
  for (int r = a.row + 1; r < bottom; ++r) {
    canvas.Put(a.column, r, U'│', Look::BoxFrame);
    canvas.Put(right, r, U'│', Look::BoxFrame);
  }
  canvas.Put(a.column, a.row, U'┌', Look::BoxFrame);
  canvas.Put(right, a.row, U'┐', Look::BoxFrame);
  canvas.Put(a.column, bottom, U'└', Look::BoxFrame);
  canvas.Put(right, bottom, U'┘', Look::BoxFrame);
  if (!w.text.empty()) {
    int used = canvas.Text(a.column + 3, a.row, w.text, Look::BoxFrame, a.width - 6);
    canvas.Put(a.column + 2, a.row, U' ', Look::BoxFrame);
    canvas.Put(a.column + 3 + used, a.row, U' ', Look::BoxFrame);
  }
}

void PaintBox(const Window& w, Canvas& canvas, const CellRect& a) {
  PaintFrame(w, canvas, a);
  const auto* content = std::get_if<MessageBoxText>(&w.control);
  if (!content) return;
  int right = a.column + a.width - 1;
  int textColumn = a.column + 2;
  if (content->stopIcon) {
    canvas.Text(textColumn, a.row + 1, u"(X)", Look::StopIcon, 3);
    textColumn += kIconWidth;
  }
  for (int i = 0; i < content->rows; ++i)
    canvas.Text(textColumn, a.row + 1 + i, content->lines[static_cast<size_t>(content->top + i)],
                Look::BoxText, right - textColumn - 1);
  // The bar stands in the blank column before the right edge.
  if (content->Scrolls())
    PaintScrollBar(canvas, right - 1, a.row + 1, content->rows, true, content->top,
                   static_cast<int>(content->lines.size()) - content->rows);
}

MessageBoxText* ContentOf(HWND box) {
  Window* w = FindWindowRecord(box);
  return w ? std::get_if<MessageBoxText>(&w->control) : nullptr;
}

void ScrollText(HWND box, int lines) {
  MessageBoxText* c = ContentOf(box);
  if (!c) return;
  c->top = std::clamp(c->top + lines, 0, static_cast<int>(c->lines.size()) - c->rows);
}

bool Scrolls(HWND box) {
  const MessageBoxText* c = ContentOf(box);
  return c && c->Scrolls();
}

// The scrolling keys; false for any other.
bool ScrollKey(HWND box, WPARAM key) {
  MessageBoxText* c = ContentOf(box);
  if (!c || !c->Scrolls()) return false;
  constexpr int kFar = 1 << 24;
  switch (key) {
    case VK_UP: ScrollText(box, -1); return true;
    case VK_DOWN: ScrollText(box, 1); return true;
    case VK_PRIOR: ScrollText(box, -c->rows); return true;
    case VK_NEXT: ScrollText(box, c->rows); return true;
    case VK_HOME: ScrollText(box, -kFar); return true;
    case VK_END: ScrollText(box, kFar); return true;
    default: return false;
  }
}

void ScrollByWheel(HWND box, WPARAM wParam) { ScrollText(box, -static_cast<short>(HIWORD(wParam)) / 120); }

// The OK button has the focus, so it takes the scrolling keys for its box
// and hands it the wheel; the rest is a push button's.
LRESULT CALLBACK OkButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowRecord(hwnd);
  if (!w) return 0;
  HWND box = w->parent;
  WNDPROC button = w->windowClass->proc;
  switch (message) {
    case WM_GETDLGCODE: return button(hwnd, message, wParam, lParam) | (Scrolls(box) ? kWantArrows : 0);
    case WM_KEYDOWN: return ScrollKey(box, wParam) ? 0 : button(hwnd, message, wParam, lParam);
    case WM_MOUSEWHEEL: ScrollByWheel(box, wParam); return 0;
    default: return button(hwnd, message, wParam, lParam);
  }
}

// OK, Enter, Space or Esc: the box ends, always with IDOK.
BOOL OnCommand(HWND box, WPARAM command) {
  if (LOWORD(command) != IDOK && LOWORD(command) != IDCANCEL) return FALSE;
  return EndDialog(box, IDOK);
}

BOOL CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_MOUSEWHEEL: ScrollByWheel(box, wParam); return TRUE;
    case WM_COMMAND: return OnCommand(box, wParam);
    default: return FALSE;
  }
}

MessageBoxText BoxText(std::u16string_view text, UINT type) {
  MessageBoxText content;
  content.stopIcon = (type & MB_ICONSTOP) != 0;
  content.lines = Lines(text, kMaxTextWidth);
  content.rows = std::min(static_cast<int>(content.lines.size()), kWorkRows - 4);
  return content;
}

// Room for the text and the icon, the caption and the button, within the
// screen.
int BoxWidth(const MessageBoxText& content, std::u16string_view caption) {
  int textWidth = 0;
  for (const auto& l : content.lines) textWidth = std::max(textWidth, static_cast<int>(l.size()));
  int inner = std::max({textWidth + (content.stopIcon ? kIconWidth : 0), static_cast<int>(caption.size()) + 4,
                        kButtonWidth + 2});
  return std::min(inner + 4, kScreenColumns);
}

}  // namespace

WindowClass MessageBoxClass() {
  return WindowClass{.name = kMessageBoxClass, .proc = DialogWindowProc, .paint = PaintBox};
}

}  // namespace dev::winsys

using namespace dev::winsys;

int MessageBox(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  std::u16string_view text = TextOf(lpText);
  std::u16string_view caption = lpCaption ? std::u16string_view(lpCaption) : u"Error";
  dev::screen::NoteMessageBox(hWnd, text, caption, uType);
  HWND savedFocus = GetFocus();
  MessageBoxText content = BoxText(text, uType);
  const int width = BoxWidth(content, caption);
  const int height = content.rows + 4;

  DialogPlan plan;
  plan.windowClass = FindClass(kMessageBoxClass);
  plan.title = caption;
  plan.style = WS_POPUP | WS_VISIBLE;
  plan.parentOrOwner = TopLevelOf(hWnd);
  plan.rect = CellRect{(kScreenColumns - width) / 2, kFirstWorkRow + std::max(0, (kWorkRows - height) / 2),
                       width, height};
  plan.proc = BoxProc;
  plan.controls.push_back(DialogControl{u"BUTTON", std::u16string(kOk),
                                        WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK,
                                        CellRect{(width - kButtonWidth) / 2, height - 2, kButtonWidth, 1}});
  plan.content = std::move(content);
  HWND owner = plan.parentOrOwner;
  HWND box = CreateDialogFrom(std::move(plan));
  if (!box) return 0;
  FindWindowRecord(GetDlgItem(box, IDOK))->proc = OkButtonProc;
  RunModal(box, owner, savedFocus);
  return IDOK;
}
