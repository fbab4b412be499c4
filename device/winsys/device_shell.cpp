// The shell's calls: input panel, dialog framing, Done button, title text,
// and the common controls' initialisation (our controls need none).
#include "device/winsys/device_shell.h"

#include <string>

#include "device/winsys/classes.h"
#include "device/winsys/state.h"
#include "device/winsys/windows.h"
#include "platform/commctrl.h"
#include "platform/shell.h"

namespace dev::winsys {
namespace {

// The screen in device pixels, and the input panel's place were it up.
constexpr LONG kScreenWidthPx = kScreenColumns * kPixelsPerColumn;
constexpr LONG kScreenHeightPx = kScreenRows * kPixelsPerRow;
constexpr LONG kTitleBarPx = kPixelsPerRow;
constexpr LONG kMenuBarPx = 26;
constexpr LONG kInputPanelPx = 80;

}  // namespace

HWND ActiveWindow() {
  const auto& order = TopLevelOrder();
  // The topmost window stands last in the order, so the walk goes from the back. The menu bar is
  // passed over and never counts as the window in use.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Window* w = FindWindowRecord(*it);
    if (w && w->Visible() && !w->windowClass->drawnByShell) return w->handle;
  }
  return nullptr;
}

bool DoneButtonShown() { return ShowsDoneButton(ActiveWindow()); }

bool ShowsDoneButton(HWND topLevel) {
  Window* w = FindWindowRecord(topLevel);
  // SHInitDialog sets the frame and the flags, while SHDoneButton changes doneHidden alone.
  // Showing the button again therefore cannot give one to a window that did not ask for it.
  return w && w->framed && (w->shellFlags & SHIDIF_DONEBUTTON) && !w->doneHidden;
}

bool MenuBarEmptied() {
  const auto& order = TopLevelOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    Window* w = FindWindowRecord(*it);
    // The first framed window from the top decides alone; unframed windows above it are passed
    // over.
    if (w && w->Visible() && w->framed) return (w->shellFlags & SHIDIF_EMPTYMENU) != 0;
  }
  return false;
}

void PaintTitleBar(Canvas& canvas) {
  canvas.Fill(0, 0, kScreenColumns, 1, U' ', Look::TitleBar);
  std::u16string title;
  Window* active = FindWindowRecord(ActiveWindow());
  if (active && active->windowClass->titlesItself) {
    title = active->text;
  } else if (Current().title) {
    title = *Current().title;
  } else {
    Window* program = FindWindowRecord(ProgramWindow());
    title = program ? program->text : std::u16string();
  }
  // The text starts in column 1 and may fill kDoneColumn - 2 cells, so the cell just before the
  // button stays blank.
  canvas.Text(1, 0, title, Look::TitleBar, kDoneColumn - 2);
  if (DoneButtonShown()) canvas.Text(kDoneColumn, 0, u" ok ", Look::TitleButton, kDoneWidth);
}

}  // namespace dev::winsys

using namespace dev::winsys;

BOOL SHSipInfo(UINT uiAction, UINT, LPVOID pvParam, UINT) {
  auto* info = static_cast<SIPINFO*>(pvParam);
  if (uiAction != SPI_GETSIPINFO || !info || info->cbSize != sizeof(SIPINFO)) return FALSE;
  // A terminal has no soft keyboard: the input panel is always down.
  info->fdwFlags = 0;
  // The desktop begins under the title bar and runs to the bottom of the screen, with the menu
  // bar's strip included.
  info->rcVisibleDesktop = RECT{0, kTitleBarPx, kScreenWidthPx, kScreenHeightPx};
  info->rcSipRect =
      RECT{0, kScreenHeightPx - kMenuBarPx - kInputPanelPx, kScreenWidthPx, kScreenHeightPx - kMenuBarPx};
  info->dwImDataSize = 0;
  info->pvImData = 0;
  return TRUE;
}

BOOL SHInitDialog(SHINITDLGINFO* pshidi) {
  // dwFlags counts only when the mask names it, so a call without SHIDIM_FLAGS changes nothing.
  if (!pshidi || !(pshidi->dwMask & SHIDIM_FLAGS)) return FALSE;
  Window* w = FindWindowRecord(pshidi->hDlg);
  if (!w || w->IsChild()) return FALSE;
  w->framed = true;
  w->shellFlags = pshidi->dwFlags;
  // A repeated call brings back a Done button that was hidden earlier, if the new flags ask for
  // one.
  w->doneHidden = false;
  // Without one of these flags the dialog keeps the rectangle it has. SHIDIF_FULLSCREENNOMENUBAR
  // adds one row to the work rows, which takes the dialog down to the screen's last row.
  if (pshidi->dwFlags & (SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIZEDLG | SHIDIF_FULLSCREENNOMENUBAR)) {
    bool overMenuBar = (pshidi->dwFlags & SHIDIF_FULLSCREENNOMENUBAR) != 0;
    w->rect = CellRect{0, kFirstWorkRow, kScreenColumns, kWorkRows + (overMenuBar ? 1 : 0)};
  }
  return TRUE;
}

BOOL SHDoneButton(HWND hwndRequester, DWORD dwState) {
  Window* w = FindWindowRecord(TopLevelOf(hwndRequester));
  if (!w || (dwState != SHDB_SHOW && dwState != SHDB_HIDE)) return FALSE;
  // The flag is stored even for a window without a Done button; ShowsDoneButton checks the other
  // conditions.
  w->doneHidden = dwState == SHDB_HIDE;
  return TRUE;
}

BOOL SHSetNavBarText(HWND hwndRequester, LPCWSTR pszText) {
  // The requester only has to exist: the title belongs to the session, not to that window. A null
  // text is refused and leaves the present title.
  if (!FindWindowRecord(hwndRequester) || !pszText) return FALSE;
  Current().title = pszText;
  return TRUE;
}

void InitCommonControls(void) {}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* lpInitCtrls) {
  return lpInitCtrls && lpInitCtrls->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
