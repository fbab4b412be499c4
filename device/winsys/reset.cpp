// One test process runs several sessions: everything back to the start.
#include "device/winsys/classes.h"
#include "device/winsys/focus.h"
#include "device/winsys/frame.h"
#include "device/winsys/menu_bar.h"
#include "device/winsys/message_queue.h"
#include "device/winsys/modal.h"
#include "device/winsys/popup.h"
#include "device/winsys/shell.h"
#include "device/winsys/windows.h"
#include "device/winsys/winsys.h"

namespace dev::winsys {

void ResetForTest() {
  // Windows go without their procedures hearing of it: those may belong to
  // a session that has ended.
  ResetWindows();
  ForgetFocus();
  ResetModal();
  ResetPopup();
  ResetMenuBars();
  ResetClasses();
  ResetQueue();
  ResetShell();
  ResetFrame();
}

}  // namespace dev::winsys
