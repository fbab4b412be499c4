// What the program tells while no terminal is attached, as in the
// start-up's modes that run it without a screen: its failure messages,
// kept for standard error. Their boxes end at once, as no one can answer
// them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dev::term::no_screen {

void NoteMessage(std::u16string_view text);

// The messages noted since the last call, oldest first.
std::vector<std::u16string> TakeMessages();

}  // namespace dev::term::no_screen
