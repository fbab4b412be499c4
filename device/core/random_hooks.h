// Test hook of the random generator: values that the next draws return.
#pragma once

#include <vector>

namespace dev::core::random {

// The next draws return these values in order, without moving the
// generator; then it goes on where it was. An empty list clears the script.
void ScriptValues(std::vector<int> values);

}  // namespace dev::core::random
