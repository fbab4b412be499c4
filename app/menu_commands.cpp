// The main window's commands: help, and the menu's Close.
#include "adapters/adapters.h"
#include "app/app.h"

// The viewer is left to itself: not waited for, its failure not reported.
void StartHelp(void) {
  WCHAR commandLine[16];
  StringCchCopyW(commandLine, 16, u"Pelmora.htc");
  PROCESS_INFORMATION process = {};
  CreateProcess(u"PegHelp.exe", commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                &process);
}

void CloseProgram(void) {
  ReleaseAdapterNames();
  PostQuitMessage(0);
}
