#include "device/winsys/state.h"

#include "device/winsys/winsys.h"

namespace dev::winsys {

State& Current() {
  static State state;
  return state;
}

// Windows go without their procedures hearing of it: those may belong to a
// session that has ended.
void ResetForTest() { Current() = State{}; }

}  // namespace dev::winsys
