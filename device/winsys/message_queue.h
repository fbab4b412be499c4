// The one message queue of the program's thread.
#pragma once

#include <deque>

#include "platform/core.h"

namespace dev::winsys {

struct KeyModifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

struct QueuedMessage {
  MSG msg{};
  char32_t ch = 0;
  KeyModifiers modifiers;
};

struct MessageQueue {
  std::deque<QueuedMessage> messages;
  bool quitPending = false;
  int quitCode = 0;
  QueuedMessage current;  // the message GetMessage returned last
};

// Queues a key stroke for a window; ch is the character TranslateMessage
// makes of it (0: none).
void PostKey(HWND target, UINT message, WPARAM virtualKey, char32_t ch, KeyModifiers modifiers);

}  // namespace dev::winsys
