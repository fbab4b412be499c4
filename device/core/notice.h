// The device's notice: one line that tells the user what a call of the
// device did not do, why, and what would help, the way a handheld's shell
// shows a balloon (a lease request the client refused, say; the program's
// own commands stay silent). The device's calls post it; the window system
// draws it on the menu bar's row, clear of every field, and takes it away
// at the next key or tap, which does nothing else.
#pragma once

#include <string>

namespace dev::core::notice {

// Shows the text from the next frame on, in place of any notice shown.
void Post(std::u16string text);

// The notice shown, or the empty text.
const std::u16string& Text();

// Takes the notice away; whether there was one.
bool Dismiss();

}  // namespace dev::core::notice
