// Test hooks of the local and process heap: allocations that fail on
// demand, and the count of blocks not yet freed.
#pragma once

#include <cstddef>
#include <functional>

namespace dev::core::heap {

// The n-th allocation from now (1: the next one) fails; 0 clears it.
void FailAllocation(unsigned n);

// Every allocation for which the predicate (given the bytes asked for) says
// true fails; an empty function clears it.
void FailWhen(std::function<bool(std::size_t bytes)> predicate);

// Clears both kinds of failure.
void ClearFailures();

// Blocks from LocalAlloc and HeapAlloc not yet given back.
long LiveBlocks();

}  // namespace dev::core::heap
