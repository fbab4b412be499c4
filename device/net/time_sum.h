// Sums of a time and a span (a lease time, a lifetime, a time since boot),
// the one place they are made: every term may come from outside (a file,
// the kernel, a client's reply) and hold any number, so a sum that 64 bits
// cannot hold stays at the bound it passed instead of overflowing. So
// does a time made nanoseconds.
#pragma once

#include <cstdint>
#include <limits>

namespace dev::net {

constexpr int64_t TimeSum(int64_t time, int64_t span) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(time, span, &sum)) return sum;
  return span > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// time - span, bounded the same way.
constexpr int64_t TimeBefore(int64_t time, int64_t span) {
  int64_t difference = 0;
  if (!__builtin_sub_overflow(time, span, &difference)) return difference;
  return span < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// A time in nanoseconds from its seconds and the nanoseconds past them.
constexpr int64_t Nanoseconds(int64_t seconds, int64_t nanoseconds) {
  int64_t product = 0;
  if (__builtin_mul_overflow(seconds, int64_t{1'000'000'000}, &product))
    return seconds > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return TimeSum(product, nanoseconds);
}

// The whole seconds of a time in nanoseconds, rounded down.
constexpr int64_t WholeSeconds(int64_t nanoseconds) {
  return nanoseconds / 1'000'000'000 - (nanoseconds % 1'000'000'000 < 0 ? 1 : 0);
}

}  // namespace dev::net
