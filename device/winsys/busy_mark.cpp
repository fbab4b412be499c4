#include "device/winsys/busy_mark.h"

#include "device/core/busy.h"
#include "device/winsys/frame.h"
#include "device/winsys/device_shell.h"

namespace dev::winsys {
namespace {

// Only the frame is composed again: no window procedure hears of it, so a
// program in the middle of a call is never entered.
const bool g_presentsTheMark = (core::busy::SetRedraw(&PresentFrame), true);

}  // namespace

void PaintBusyMark(Canvas& canvas) {
  if (!core::busy::Shown()) return;
  const int width = static_cast<int>(kBusyMark.size());
  canvas.Text(kDoneColumn - 1 - width, 0, kBusyMark, Look::TitleButton, width);
}

}  // namespace dev::winsys
