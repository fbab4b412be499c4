// Pelmora on a terminal: how the pieces meet.
//
// main() takes the start-up's options and hands over to the program's
// WinMain, as the handheld's run-time start-up did. The window system
// (device/winsys) draws into a canvas and asks its screen for input; on
// this machine that screen is the terminal: screen_port.cpp presents frames
// through the painter (painter.cpp, looks.cpp, glyph.cpp) and waits on the
// keyboard (input.cpp, key_decoder.cpp, mouse.cpp), on signals
// (signals.cpp) and on other instances' forward requests
// (device/core/instance_registry.cpp). --print and --report run the
// program's own dialogs with no screen at all and read them back
// (readout.h); --json writes device/net's records (adapter_json.h).
// Start reading RunOnTerminal() in start_up.cpp.
#include "device/term/adapter_json.h"
#include "device/term/start_up.h"

int main(int argc, char** argv) { return dev::term::RunOnTerminal(argc, argv, dev::term::CurrentAdaptersJson); }
