// GetTickCount: milliseconds since the system started, in 32 bits, so it
// wraps after 49.7 days exactly as on the device.
#include <time.h>

#include <optional>

#include "device/core/tick_hooks.h"
#include "platform/core.h"

namespace dev::core::tick {
namespace {

std::optional<std::uint32_t>& Fixed() {
  static std::optional<std::uint32_t> fixed;
  return fixed;
}

std::uint32_t FromClock() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

std::uint32_t Now() { return Fixed() ? *Fixed() : FromClock(); }

}  // namespace

void Set(std::uint32_t milliseconds) { Fixed() = milliseconds; }

void UseClock() { Fixed().reset(); }

}  // namespace dev::core::tick

DWORD GetTickCount(void) { return dev::core::tick::Now(); }
