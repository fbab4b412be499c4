// What every dialog of the program shares: its template, and its framing on
// the device (its title in the shell's title bar, full screen, Done button,
// input panel down and, for a secondary dialog, an empty menu bar).
#include "app/app.h"
#include "platform/shell.h"
#include "ui/ui.h"

#define PANEL_FRAMING (SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN)

LPCDLGTEMPLATE LoadDialogTemplate(LPCWSTR name) {
  HRSRC found = FindResource(g_hInstance, name, MAKEINTRESOURCE(RT_DIALOG));
  return (LPCDLGTEMPLATE)LoadResource(g_hInstance, found);
}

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
