// The one message queue of the program's thread.
#pragma once

#include "platform/core.h"

namespace dev::winsys {

struct KeyModifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// Queues a key stroke for a window; ch is the character TranslateMessage
// makes of it (0: none).
void PostKey(HWND target, UINT message, WPARAM virtualKey, char32_t ch, KeyModifiers modifiers);

void ResetQueue();

}  // namespace dev::winsys
