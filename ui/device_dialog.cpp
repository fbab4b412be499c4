// Framing of a dialog on the device: its title in the shell's title bar,
// full screen, Done button, input panel down and, for a secondary dialog,
// an empty menu bar.
#include "platform/shell.h"
#include "ui/ui.h"

#define TITLE_UNITS 256
#define PANEL_FRAMING (SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN)

void InitDeviceDialog(HWND dialog, BOOL secondary) {
  WCHAR title[TITLE_UNITS];
  GetWindowText(dialog, title, TITLE_UNITS);
  SHSetNavBarText(dialog, title);
  SHINITDLGINFO info = {};
  info.dwMask = SHIDIM_FLAGS;
  info.hDlg = dialog;
  info.dwFlags = secondary ? (PANEL_FRAMING | SHIDIF_EMPTYMENU) : PANEL_FRAMING;
  SHInitDialog(&info);
}

void RestoreTitleText(HWND dialog) {
  SHSetNavBarText(dialog, u"Pelmora");
}
