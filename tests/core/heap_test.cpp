// The local and process heap: zero-fill, failures on demand, live blocks.
#include <gtest/gtest.h>

#include "device/core/heap_hooks.h"
#include "platform/core.h"

namespace {

namespace heap = dev::core::heap;

// Exercises the local and the process heap through their public calls, and uses the hooks to make
// allocations fail and to count live blocks. Both heaps share one count and one set of failure
// rules, so the tests mix the two freely. Counts are compared with a value taken at the start of
// the test.
class HeapTest : public ::testing::Test {
 protected:
  // Runs even after a failed ASSERT, so a failure rule set in one test cannot reach the next.
  void TearDown() override { heap::ClearFailures(); }
};

bool AllZero(const void* block, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < bytes; ++i)
    if (p[i] != 0) return false;
  return true;
}

TEST_F(HeapTest, ZeroFillOnlyWhenAsked) {
  const size_t bytes = 4096;
  void* local = LocalAlloc(LMEM_ZEROINIT, bytes);
  void* heapBlock = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes);
  void* plain = HeapAlloc(GetProcessHeap(), 0, bytes);
  ASSERT_NE(local, nullptr);
  ASSERT_NE(heapBlock, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(AllZero(local, bytes));
  EXPECT_TRUE(AllZero(heapBlock, bytes));
  // Not asked to zero: the block holds something a caller must not trust.
  EXPECT_FALSE(AllZero(plain, bytes));
  EXPECT_EQ(LocalFree(local), nullptr);
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, heapBlock));
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, plain));
}

TEST_F(HeapTest, CountsLiveBlocksOfBothHeaps) {
  long before = heap::LiveBlocks();
  void* a = LocalAlloc(LPTR, 10);
  void* b = HeapAlloc(GetProcessHeap(), 0, 0);  // an empty block is still a block
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(heap::LiveBlocks(), before + 2);
  LocalFree(a);
  EXPECT_EQ(heap::LiveBlocks(), before + 1);
  HeapFree(GetProcessHeap(), 0, b);
  // Freeing null succeeds on both heaps and must not lower the count.
  EXPECT_EQ(LocalFree(nullptr), nullptr);
  EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, nullptr));
  EXPECT_EQ(heap::LiveBlocks(), before);
}

TEST_F(HeapTest, FailsTheChosenAllocation) {
  long before = heap::LiveBlocks();
  // Counts allocations of both heaps from here on: the second one, from HeapAlloc, fails, and the
  // third works again.
  heap::FailAllocation(2);
  void* first = LocalAlloc(LPTR, 8);
  void* second = HeapAlloc(GetProcessHeap(), 0, 8);
  void* third = LocalAlloc(LPTR, 8);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(heap::LiveBlocks(), before + 2);
  LocalFree(first);
  LocalFree(third);
}

TEST_F(HeapTest, FailsByPredicateUntilCleared) {
  // The rule sees the size asked for: 1000 passes and 1001 fails. It holds for both heaps until
  // cleared, after which 5000 succeeds.
  heap::FailWhen([](size_t bytes) { return bytes > 1000; });
  void* small = LocalAlloc(LPTR, 1000);
  EXPECT_NE(small, nullptr);
  EXPECT_EQ(LocalAlloc(LPTR, 1001), nullptr);
  EXPECT_EQ(HeapAlloc(GetProcessHeap(), 0, 5000), nullptr);
  heap::ClearFailures();
  void* large = LocalAlloc(LPTR, 5000);
  EXPECT_NE(large, nullptr);
  LocalFree(small);
  LocalFree(large);
}

TEST_F(HeapTest, ImpossibleSizesFailWithNull) {
  long before = heap::LiveBlocks();
  EXPECT_EQ(LocalAlloc(LPTR, size_t{1} << 40), nullptr);
  // With SIZE_MAX, adding even one byte to the size would wrap round to a small number.
  EXPECT_EQ(HeapAlloc(GetProcessHeap(), 0, SIZE_MAX), nullptr);
  EXPECT_EQ(heap::LiveBlocks(), before);
}

TEST_F(HeapTest, ProcessHeapOnlyThroughItsHandle) {
  long before = heap::LiveBlocks();
  EXPECT_NE(GetProcessHeap(), nullptr);
  EXPECT_EQ(GetProcessHeap(), GetProcessHeap());
  EXPECT_EQ(HeapAlloc(nullptr, 0, 8), nullptr);
  // Freeing null succeeds with the real handle, so it is the null handle that is refused here.
  EXPECT_FALSE(HeapFree(nullptr, 0, nullptr));
  EXPECT_EQ(heap::LiveBlocks(), before);
}

}  // namespace
