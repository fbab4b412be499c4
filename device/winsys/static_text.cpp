// STATIC: a left-aligned label on one row.
#include "device/winsys/system_classes.h"

namespace dev::winsys {
namespace {

// The whole rectangle is blanked, but the text goes on its first row only, limited to the width.
void PaintStatic(const Window& w, Canvas& canvas, const CellRect& a) {
  canvas.Fill(a.column, a.row, a.width, a.height, U' ', Look::Label);
  canvas.Text(a.column, a.row, w.text, Look::Label, a.width);
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The answer holds none of the kWant bits, so a label asks for no keys.
  if (message == WM_GETDLGCODE) return kStatic;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace

WindowClass StaticClass() {
  return WindowClass{.name = u"STATIC", .proc = StaticProc, .paint = PaintStatic};
}

}  // namespace dev::winsys
