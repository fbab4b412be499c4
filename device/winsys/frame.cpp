// Composing the frame: desktop, top-level windows bottom to top (each with
// its controls in creation order), the title bar with the busy mark, the
// menu bar with its open menu and the device's notice, and an open popup
// above all.
#include "device/winsys/frame.h"

#include "device/winsys/busy_mark.h"
#include "device/winsys/classes.h"
#include "device/winsys/menu_bar.h"
#include "device/winsys/notice_bar.h"
#include "device/winsys/popup.h"
#include "device/winsys/screen_port.h"
#include "device/winsys/device_shell.h"
#include "device/winsys/state.h"
#include "device/winsys/winsys.h"

namespace dev::winsys {
namespace {

void PaintTree(const Window& w, Canvas& canvas) {
  CellRect area = ScreenRect(w);
  if (w.windowClass->paint)
    w.windowClass->paint(w, canvas, area);
  else if (w.windowClass->background)
    canvas.Fill(area.column, area.row, area.width, area.height, U' ', Look::Dialog);
  for (HWND c : w.children)
    if (Window* child = FindWindowRecord(c); child && child->Visible()) PaintTree(*child, canvas);
}

}  // namespace

Canvas ComposeFrame() {
  Canvas canvas;
  canvas.Fill(0, 0, canvas.columns(), canvas.rows(), U' ', Look::Desktop);
  for (HWND h : TopLevelOrder())
    if (Window* w = FindWindowRecord(h); w && w->Visible() && !w->windowClass->drawnByShell)
      PaintTree(*w, canvas);
  PaintTitleBar(canvas);
  PaintBusyMark(canvas);
  PaintMenuBar(canvas);
  PaintNotice(canvas);
  if (const Popup* p = CurrentPopup()) p->paint(p->owner, canvas, p->rect);
  return canvas;
}

void PresentFrame() {
  PresentedFrame& p = Current().frame;
  Canvas frame = ComposeFrame();
  if (!p.force && frame == p.last) return;
  dev::screen::Present(frame);
  p.last = std::move(frame);
  p.force = false;
}

void ForceFullFrame() { Current().frame.force = true; }

}  // namespace dev::winsys
