// The main window: full screen under the title bar, with the device menu bar.
// It shows nothing itself; it hosts the adapter panel and answers the menu.
#include "app/app.h"
#include "platform/commctrl.h"
#include "platform/shell.h"
#include "res/resource.h"
#include "ui/ui.h"

// The input panel's height, left free when it is down.
#define INPUT_PANEL_HEIGHT 26

ATOM RegisterMainClass(HINSTANCE instance) {
  WNDCLASS wc = {};
  wc.style = CS_VREDRAW | CS_HREDRAW;
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(instance, MAKEINTRESOURCE(IDI_APP));
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = u"PELMORA";
  // Zero means the class was not registered; WinMain then ends before any window is made.
  return (ATOM)RegisterClass(&wc);
}

void CreateMenuBar(HWND window, HINSTANCE instance) {
  INITCOMMONCONTROLSEX icc = {sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES | ICC_COOL_CLASSES};
  InitCommonControlsEx(&icc);
  SHMENUBARINFO info = {};
  info.cbSize = sizeof(info);
  info.hwndParent = window;
  info.nToolBarId = IDR_MENUBAR;
  info.hInstRes = instance;
  if (SHCreateMenuBar(&info)) {
    g_hwndMenuBar = info.hwndMB;
  } else {
    // A missing menu bar does not stop the start: g_hwndMenuBar keeps its earlier value and
    // CreateMainWindow goes on to show the window.
    MessageBox(window, u"SHCreateMenuBar Failed", u"Error", MB_OK);
  }
}

void SetSmallIcon(HWND window, HICON icon) {
  SendMessage(window, WM_SETICON, ICON_SMALL, (LPARAM)icon);
}

int CreateMainWindow(HINSTANCE instance, int show) {
  SIPINFO sip = {};
  // The shell checks cbSize, so it must be set before the call.
  sip.cbSize = sizeof(sip);
  SHSipInfo(SPI_GETSIPINFO, 0, &sip, 0);
  int width = sip.rcVisibleDesktop.right - sip.rcVisibleDesktop.left;
  int height = sip.rcVisibleDesktop.bottom - sip.rcVisibleDesktop.top;
  // While the input panel is up, the visible desktop already ends above it. While it is down the
  // rectangle reaches further, so the strip is taken off here: a visible height of 294 gives a
  // window 268 high.
  if ((sip.fdwFlags & SIPF_ON) == 0) height -= INPUT_PANEL_HEIGHT;

  g_hwndMain = CreateWindowEx(0, u"PELMORA", u"Pelmora", WS_CLIPCHILDREN, CW_USEDEFAULT,
                              CW_USEDEFAULT, width, height, nullptr, nullptr, instance, nullptr);
  if (g_hwndMain == nullptr) return 0;
  CreateMenuBar(g_hwndMain, instance);
  ShowWindow(g_hwndMain, show);
  UpdateWindow(g_hwndMain);
  SetSmallIcon(g_hwndMain, LoadIcon(instance, MAKEINTRESOURCE(IDI_APP)));
  return 1;
}

static LRESULT OnCreate(HWND window) {
  // WM_CREATE arrives inside CreateWindowEx, before g_hwndMain is assigned. Posting instead of
  // creating the panel here delays it until messages are next fetched, when the handle is set.
  PostMessage(window, WM_CREATEPANEL, 0, 0);
  SeedRandom(GetTickCount());
  return 0;
}

static LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    // CloseProgram posts the quit message itself and leaves the window standing, so this path does
    // not pass through WM_DESTROY.
    case IDM_CLOSE: CloseProgram(); return 0;
    case IDM_ABOUT: ShowAboutBox(); return 0;
    default: return DefWindowProc(window, WM_COMMAND, wParam, lParam);
  }
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: return OnCreate(window);
    case WM_CREATEPANEL: CreateAdapterPanel(window); return 0;
    case WM_HELP: StartHelp(); return 0;
    case WM_COMMAND: return OnCommand(window, wParam, lParam);
    // Reached when the window is destroyed, for example by the default handling of WM_CLOSE. It
    // ends the message loop, after which WinMain releases the adapter names.
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}
