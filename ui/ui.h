// The program's dialogs: the adapter panel, the statistics dialog and the
// framing that each dialog gets on the device's screen.
#pragma once

#include "platform/core.h"

// Units of a title-bar text buffer.
#define TITLE_UNITS 256

// Title text of the statistics dialog; the dialog reads it as it opens.
extern LPCWSTR g_reportTitle;

// A dialog template of the program's own resources, by number or name. The
// templates are part of the program, so the lookup is not checked.
LPCDLGTEMPLATE LoadDialogTemplate(LPCWSTR name);

void InitDeviceDialog(HWND dialog, BOOL secondary);
void RestoreTitleText(HWND dialog);

// Creates the modeless adapter panel owned by owner into g_hwndPanel.
void CreateAdapterPanel(HWND owner);
BOOL CALLBACK AdapterPanelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

void ShowReportDialog(HWND owner, LPCWSTR text, LPCWSTR title);
BOOL CALLBACK StatisticsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
