// The C library's classic linear congruential generator, 15-bit values.
#include <cstdint>
#include <deque>

#include "device/core/random_hooks.h"
#include "platform/core.h"

namespace dev::core::random {
namespace {

struct RandomState {
  std::uint32_t state = 1;  // as if seeded with 1, like the C library
  std::deque<int> script;
};

RandomState& State() {
  static RandomState state;
  return state;
}

int Draw() {
  RandomState& s = State();
  if (!s.script.empty()) {
    int value = s.script.front();
    s.script.pop_front();
    return value;
  }
  s.state = s.state * 214013u + 2531011u;
  return static_cast<int>((s.state >> 16) & RANDOM_MAX);
}

void Seed(UINT seed) { State().state = seed; }

}  // namespace

void ScriptValues(std::vector<int> values) { State().script.assign(values.begin(), values.end()); }

}  // namespace dev::core::random

void SeedRandom(UINT seed) { dev::core::random::Seed(seed); }

int DrawRandom(void) { return dev::core::random::Draw(); }
