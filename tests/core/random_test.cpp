// The random generator: the C library's sequence, and the script hook.
#include <vector>

#include <gtest/gtest.h>

#include "device/core/random_hooks.h"
#include "platform/core.h"

namespace {

std::vector<int> Draws(int count) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(DrawRandom());
  return values;
}

TEST(Random, FollowsTheClassicSequence) {
  struct Row {
    UINT seed;
    std::vector<int> first;
  };
  // The values the C library's rand() gives after srand(seed).
  const Row rows[] = {
      {1, {41, 18467, 6334, 26500, 19169}},
      {0, {38, 7719, 21238, 2437, 8855}},
  };
  for (const Row& row : rows) {
    SeedRandom(row.seed);
    EXPECT_EQ(Draws(5), row.first) << "seed " << row.seed;
  }
}

TEST(Random, StaysWithinFifteenBits) {
  SeedRandom(0xFFFFFFFFu);
  for (int value : Draws(2000)) {
    EXPECT_GE(value, 0);
    EXPECT_LE(value, RANDOM_MAX);
  }
}

TEST(Random, ScriptedValuesComeFirstThenTheSequenceGoesOn) {
  SeedRandom(1);
  // The script is used up before the seeded sequence and takes nothing from it: draws four and
  // five are 41 and 18467, the first two values of seed 1.
  dev::core::random::ScriptValues({7, 32767, 0});
  EXPECT_EQ(Draws(5), (std::vector<int>{7, 32767, 0, 41, 18467}));
  dev::core::random::ScriptValues({5});
  // The empty script replaces the pending 5, so the next draw is the third value of seed 1's
  // sequence, 6334, rather than 5.
  dev::core::random::ScriptValues({});
  EXPECT_EQ(DrawRandom(), 6334);
}

}  // namespace
