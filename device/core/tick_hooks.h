// Test hook of GetTickCount: a fixed tick count instead of the clock.
#pragma once

#include <cstdint>

namespace dev::core::tick {

// GetTickCount returns this value until the next Set or UseClock.
void Set(std::uint32_t milliseconds);

// Back to the monotonic clock.
void UseClock();

}  // namespace dev::core::tick
