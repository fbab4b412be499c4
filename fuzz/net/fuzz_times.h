// The moments a parser is given beside its input (a file's time, when a
// reply came): one of today's, and the extremes a file's time can bear,
// so that every sum of a moment and a lease time the input gives is tried
// at its bounds.
#pragma once

#include <cstdint>
#include <limits>

namespace fuzz_net {

inline constexpr int64_t kMoments[] = {1'800'000'000, std::numeric_limits<int64_t>::max(),
                                       std::numeric_limits<int64_t>::min()};

}  // namespace fuzz_net
