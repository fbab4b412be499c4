// Pelmora: a network-configuration viewer for a handheld device.
//
// How the pieces meet. WinMain (below) lets a running instance come forward,
// or registers the main window class and creates the main window
// (app/main_window.cpp). Creating it posts WM_CREATEPANEL, so once the
// message loop here runs, the main window creates the adapter panel
// (ui/adapter_panel.cpp). The panel fills its list (adapters/adapter_list.cpp)
// and shows the chosen adapter's details (adapters/adapter_details.cpp, with
// lease times from caltime/); its buttons renew or release a lease
// (adapters/lease_action.cpp) or build the statistics report
// (report/statistics_report.cpp) and show it (ui/statistics_dialog.cpp). The
// main window answers the menu's About and Close and the help key
// (app/menu_commands.cpp, app/about_box.cpp). Resources are data in res/.
// One thread, no timers: everything happens in the procedures this loop
// dispatches to. Start reading at WinMain.
#include "adapters/adapters.h"
#include "app/app.h"
#include "platform/commctrl.h"

HINSTANCE g_hInstance;
HWND g_hwndMain;
HWND g_hwndPanel;
HWND g_hwndMenuBar;

int ActivateRunningInstance(void) {
  HWND running = FindWindow(u"PELMORA", nullptr);
  if (running == nullptr) return 0;
  SetForegroundWindow(running);
  return 1;
}

// Every message goes first to the panel, so its keyboard navigation works.
static void RunMessageLoop(void) {
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) == 1) {
    if (!IsDialogMessage(g_hwndPanel, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR, int nCmdShow) {
  if (ActivateRunningInstance()) return 0;
  InitCommonControls();
  g_hInstance = hInstance;
  if (hPrevInstance == nullptr && RegisterMainClass(hInstance) == 0) return 0;
  if (!CreateMainWindow(hInstance, nCmdShow)) return 1;
  RunMessageLoop();
  // A run ended from outside (the main window destroyed, a terminating
  // signal) has not freed the names yet; a second release does nothing.
  ReleaseAdapterNames();
  return 1;
}
