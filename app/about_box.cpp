// The About box: a full-screen dialog with the product and maker's texts.
#include "app/app.h"
#include "platform/shell.h"
#include "res/resource.h"
#include "ui/ui.h"

#define ABOUT_UNITS 512

static const WCHAR AboutText[] =
    u"Pelmora version 1.0.0\r\n"
    u"Copyright (C) 2003-2026,\r\n"
    u"Oribel Software Ltd.\r\n"
    u"support@oribel.example. 555-0142\r\n"
    u"\r\n"
    u"Looking for more network tools,\r\n"
    u"like Oribel Telnet or Oribel Ping?\r\n"
    u"\r\n"
    u"See www.oribel.example for them all.";

void ShowAboutBox(void) {
  WCHAR text[ABOUT_UNITS];
  StringCchCopyW(text, ABOUT_UNITS, AboutText);
  // The call returns only after EndDialog, so the dialog may use the text on this stack frame
  // through lParam. The text travels to OnInitDialog that way.
  DialogBoxIndirectParam(g_hInstance, LoadDialogTemplate(IDD_ABOUT), g_hwndMain, AboutDialogProc,
                         (LPARAM)text);
}

static BOOL OnInitDialog(HWND dialog, LPCWSTR text) {
  InitDeviceDialog(dialog, TRUE);
  SetDlgItemText(dialog, IDC_ABOUT_TEXT, text);
  // TRUE lets the dialog manager give the focus to the first control that takes it.
  return TRUE;
}

// Puts the main window's title back into the title bar.
static BOOL OnClose(HWND dialog) {
  WCHAR title[TITLE_UNITS];
  // The title is read from the main window at closing time, so the bar shows whatever that window
  // is called by then.
  GetWindowText(g_hwndMain, title, TITLE_UNITS - 1);
  SHSetNavBarText(dialog, title);
  EndDialog(dialog, 1);
  return TRUE;
}

static BOOL OnCommand(HWND dialog, WORD command) {
  switch (command) {
    case IDOK: return OnClose(dialog);
    // Cancel closes the box just as OK does, so the title is put back either way.
    case IDCANCEL: return OnClose(dialog);
    default: return FALSE;
  }
}

BOOL CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog(dialog, (LPCWSTR)lParam);
    case WM_COMMAND: return OnCommand(dialog, LOWORD(wParam));
    default: return FALSE;
  }
}
