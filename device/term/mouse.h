// Mouse reports on the terminal as the device's taps and wheel.
#pragma once

#include <optional>

#include "device/term/placement.h"
#include "device/winsys/screen_port.h"

namespace dev::term {

enum class MouseAction { Press, WheelUp, WheelDown };

// A mouse report at a terminal cell (from 0).
struct MouseReport {
  int column = 0;
  int row = 0;
  MouseAction action = MouseAction::Press;
};

// Lines one notch of the wheel scrolls.
inline constexpr int kWheelLines = 3;

// A press or a wheel notch at a terminal cell, in device-screen cells;
// nothing outside the device screen or while the terminal is too small.
std::optional<screen::InputEvent> FromMouse(int terminalColumn, int terminalRow,
                                            MouseAction action, Placement where);

}  // namespace dev::term
