// GetTickCount: the monotonic clock in milliseconds, or a value a test sets.
#include <time.h>

#include <gtest/gtest.h>

#include "device/core/tick_hooks.h"
#include "platform/core.h"

namespace {

DWORD ClockMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

// Unsigned differences, so a wrap of the 32-bit count between reads is fine.
void ExpectOnTheClock() {
  DWORD before = ClockMilliseconds();
  DWORD tick = GetTickCount();
  DWORD after = ClockMilliseconds();
  EXPECT_LE(tick - before, after - before);
}

TEST(TickCount, FollowsTheMonotonicClock) {
  dev::core::tick::UseClock();
  ExpectOnTheClock();
}

TEST(TickCount, TakesTheValueATestSets) {
  const DWORD values[] = {0, 123456, 0xFFFFFFFFu};
  for (DWORD value : values) {
    dev::core::tick::Set(value);
    EXPECT_EQ(GetTickCount(), value);
  }
  dev::core::tick::UseClock();
  ExpectOnTheClock();
}

}  // namespace
