// The statistics dialog: the report, with the device's CR LF line ends, in
// a read-only scrolling field that fills the screen.
#include "adapters/adapters.h"
#include "app/app.h"
#include "res/resource.h"
#include "ui/ui.h"

LPCWSTR g_reportTitle;

// Units the display copy needs: the text, one carriage return for each line
// feed, and two zero units. Sized to fit, so no line of a long report is lost.
static size_t DisplayUnits(LPCWSTR text) {
  size_t units = 2;
  for (LPCWSTR p = text; *p != 0; p++) units += (*p == u'\n') ? 2 : 1;
  return units;
}

static void CopyWithDeviceLineEnds(LPWSTR copy, LPCWSTR text) {
  size_t n = 0;
  for (LPCWSTR p = text; *p != 0; p++) {
    if (*p == u'\n') copy[n++] = u'\r';
    copy[n++] = *p;
  }
  copy[n] = 0;
  copy[n + 1] = 0;
}

void ShowReportDialog(HWND owner, LPCWSTR text, LPCWSTR title) {
  LPWSTR copy = (LPWSTR)HeapAlloc(GetProcessHeap(), 0, DisplayUnits(text) * sizeof(WCHAR));
  if (copy == nullptr) {
    ShowFailureMessage(owner, u"Memory allocation error\n", 0);
    return;
  }
  g_reportTitle = title;
  CopyWithDeviceLineEnds(copy, text);
  DialogBoxIndirectParam(g_hInstance, LoadDialogTemplate(MAKEINTRESOURCE(IDD_STATISTICS)), owner,
                         StatisticsDialogProc, (LPARAM)copy);
  HeapFree(GetProcessHeap(), 0, copy);
}

static BOOL OnInitDialog(HWND dialog, LPCWSTR text) {
  SetDlgItemText(dialog, IDC_REPORT_TEXT, text);
  SetWindowText(dialog, g_reportTitle);
  InitDeviceDialog(dialog, TRUE);
  return TRUE;
}

static BOOL OnClose(HWND dialog) {
  RestoreTitleText(dialog);
  EndDialog(dialog, 0);
  return TRUE;
}

static BOOL OnCommand(HWND dialog, WORD command) {
  switch (command) {
    case IDOK: return OnClose(dialog);
    case IDCANCEL: return OnClose(dialog);
    default: return FALSE;
  }
}

BOOL CALLBACK StatisticsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog(dialog, (LPCWSTR)lParam);
    case WM_COMMAND: return OnCommand(dialog, LOWORD(wParam));
    default: return FALSE;
  }
}
