// The screen backend of test binaries: everything goes to the running
// Session. Without one, frames are dropped and input stops the program at
// once, as a test failure.
#include "device/sim/screen/session.h"
#include "device/winsys/screen_port.h"

namespace dev::screen {

void Present(const winsys::Canvas& frame) {
  if (sim::Session* s = sim::Session::Current()) s->Present(frame);
}

InputEvent WaitInput() {
  if (sim::Session* s = sim::Session::Current()) return s->WaitInput();
  sim::ReportFailure("the program waits for input, but no session is running");
  return Stop{};
}

void NoteMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, unsigned style) {
  if (sim::Session* s = sim::Session::Current())
    s->NoteMessageBox(sim::MessageBoxNote{owner, std::u16string(text), std::u16string(caption), style});
}

}  // namespace dev::screen
