/*
 * Collects messages in one list shared by the whole process; taking them leaves it empty for the
 * next ones.
 */
#include "device/term/no_screen.h"

#include <utility>

namespace dev::term::no_screen {
namespace {

// The list is made on first use, whenever that comes.
std::vector<std::u16string>& Messages() {
  static std::vector<std::u16string> messages;
  return messages;
}

}  // namespace

void NoteMessage(std::u16string_view text) { Messages().emplace_back(text); }

std::vector<std::u16string> TakeMessages() { return std::exchange(Messages(), {}); }

}  // namespace dev::term::no_screen
