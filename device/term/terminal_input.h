// Reads the terminal's waiting input as the device's input events.
#pragma once

#include <optional>
#include <vector>

#include "device/term/key_decoder.h"
#include "device/term/placement.h"
#include "device/winsys/screen_port.h"

namespace dev::term {

// The next event among the input already read or readable at once; nothing
// when no more is waiting. Input that is no key, tap or wheel is skipped.
std::optional<screen::InputEvent> ReadWaitingEvent(Placement where,
                                                   const std::vector<ExtendedKey>& extended);

}  // namespace dev::term
