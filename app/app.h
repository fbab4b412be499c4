// The program-wide handles and the main window.
#pragma once

#include "platform/core.h"

// Posted by the main window to itself while it is created: the message loop
// then creates the adapter panel.
#define WM_CREATEPANEL (WM_USER + 200)

extern HINSTANCE g_hInstance;
extern HWND g_hwndMain;
extern HWND g_hwndPanel;
extern HWND g_hwndMenuBar;

int ActivateRunningInstance(void);
ATOM RegisterMainClass(HINSTANCE instance);
int CreateMainWindow(HINSTANCE instance, int show);
void CreateMenuBar(HWND window, HINSTANCE instance);
void SetSmallIcon(HWND window, HICON icon);
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Menu commands and help.
void StartHelp(void);
void CloseProgram(void);
void ShowAboutBox(void);
BOOL CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
