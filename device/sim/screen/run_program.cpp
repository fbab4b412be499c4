// Starting the program under a session; only binaries that link the
// program use this file.
#include "device/sim/screen/session.h"
#include "device/winsys/winsys.h"

namespace dev::sim {

int Session::RunProgram() {
  WCHAR commandLine[] = u"";
  return WinMain(winsys::ModuleHandle(ProgramResources), nullptr, commandLine, SW_SHOW);
}

}  // namespace dev::sim
