#include "device/winsys/state.h"

#include "device/core/notice.h"
#include "device/winsys/winsys.h"

namespace dev::winsys {

State& Current() {
  static State state;
  return state;
}

// Windows go without their procedures hearing of it: those may belong to a
// session that has ended. The notice is the device's (core), shown here.
void ResetForTest() {
  Current() = State{};
  core::notice::Dismiss();
}

}  // namespace dev::winsys
