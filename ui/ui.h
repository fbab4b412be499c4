// The program's dialogs: the adapter panel, the statistics dialog and the
// framing that each dialog gets on the device's screen.
#pragma once

#include "platform/core.h"

// Title text of the statistics dialog; the dialog reads it as it opens.
extern LPCWSTR g_reportTitle;

void InitDeviceDialog(HWND dialog, BOOL secondary);
void RestoreTitleText(HWND dialog);

// Creates the modeless adapter panel owned by owner into g_hwndPanel.
void CreateAdapterPanel(HWND owner);
BOOL CALLBACK AdapterPanelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

void ShowReportDialog(HWND owner, LPCWSTR text, LPCWSTR title);
BOOL CALLBACK StatisticsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
