// The adapter panel: the program's working screen. Its only state is the
// list's selection; every field is filled afresh from the platform.
#include "adapters/adapters.h"
#include "app/app.h"
#include "platform/shell.h"
#include "report/report.h"
#include "res/resource.h"
#include "ui/ui.h"

// The dialog handles WM_INITDIALOG before this call returns, so g_hwndPanel is not yet assigned
// then; the handlers work with the dialog handle they are given.
void CreateAdapterPanel(HWND owner) {
  g_hwndPanel = CreateDialogIndirectParam(
      g_hInstance, LoadDialogTemplate(MAKEINTRESOURCE(IDD_PANEL)), owner, AdapterPanelProc, 0);
}

// Gives CB_ERR (-1) when nothing is selected, and callers pass that on as the index.
static int SelectedAdapter(HWND dialog) {
  return (int)SendDlgItemMessage(dialog, IDC_ADAPTERS, CB_GETCURSEL, 0, 0);
}

static BOOL OnInitDialog(HWND dialog) {
  InitDeviceDialog(dialog, FALSE);
  SHDoneButton(dialog, SHDB_HIDE);
  FillAdapterList(dialog);
  // The list must be filled before its first entry can be selected. Selecting by message sends no
  // CBN_SELCHANGE, so the details are shown explicitly.
  SendDlgItemMessage(dialog, IDC_ADAPTERS, CB_SETCURSEL, 0, 0);
  ShowAdapterDetails(dialog, SelectedAdapter(dialog));
  return TRUE;
}

// The OK command ends the program as the menu's Close does.
static BOOL OnQuit(void) {
  CloseProgram();
  return FALSE;
}

static BOOL OnRefresh(HWND dialog) {
  ShowAdapterDetails(dialog, SelectedAdapter(dialog));
  return TRUE;
}

// One index serves both calls, so the details shown belong to the adapter whose lease was just
// changed.
static BOOL OnLeaseCommand(HWND dialog, BOOL release) {
  int index = SelectedAdapter(dialog);
  RenewOrReleaseLease(dialog, index, release);
  ShowAdapterDetails(dialog, index);
  return TRUE;
}

static BOOL OnStats(void) {
  ShowStatistics(g_hwndMain);
  return TRUE;
}

// Only the control's id arrives here, so every notification from the list, not just a new
// selection, refreshes the details.
static BOOL OnCommand(HWND dialog, WORD command) {
  switch (command) {
    case IDOK: return OnQuit();
    case IDC_ADAPTERS: return OnRefresh(dialog);
    case IDC_REFRESH: return OnRefresh(dialog);
    case IDC_STATS: return OnStats();
    case IDC_RENEW: return OnLeaseCommand(dialog, FALSE);
    case IDC_RELEASE: return OnLeaseCommand(dialog, TRUE);
    default: return FALSE;
  }
}

BOOL CALLBACK AdapterPanelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return OnInitDialog(dialog);
    case WM_COMMAND: return OnCommand(dialog, LOWORD(wParam));
    default: return FALSE;
  }
}
