// MAP of device/term: Pelmora on a terminal.
//
// main() hands the options to RunOnTerminal (start_up.cpp), which reads
// them (options.cpp) and either runs the program's WinMain on the screen or
// runs it without one (no_screen_modes.cpp). Everything else is the screen
// backend that device/winsys calls through winsys/screen_port.h:
//   screen_port        Present and WaitInput: frames out, input in; the
//                      headless backend (device/sim/screen) has the same name
//   terminal_session   the terminal checked at start, taken over at the first
//                      frame, put back at the end
//   painter            the frame drawn centred, only cells that changed
//                      (placement: where it sits; looks, glyph: how a cell
//                      shows), or the size notice on a small terminal
//   input              keys (key_decoder) and the mouse (mouse) as input
//                      events, beside signals (signals: the ending ones end
//                      the run from their handler, SIGWINCH redraws) and
//                      other starts' forward requests (attention)
//   no_screen          message boxes answered at once while nothing is shown
//   readout, *_readout the program's own dialogs read back for --print and
//                      --report; adapter_json, device/net's records for --json
//   help_folders       where the help viewer looks for the help file
// Start reading RunOnTerminal() in start_up.cpp, then screen_port.cpp.
#include "device/term/adapter_json.h"
#include "device/term/start_up.h"

int main(int argc, char** argv) { return dev::term::RunOnTerminal(argc, argv, dev::term::CurrentAdaptersJson); }
