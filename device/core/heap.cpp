// The local heap and the process heap over the C library's allocator, with
// the failure hooks and the live-block count that tests ask for.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "device/core/heap_hooks.h"
#include "platform/core.h"

namespace dev::core::heap {
namespace {

struct HeapState {
  unsigned failCountdown = 0;
  std::function<bool(std::size_t)> failWhen;
  std::atomic<long> live = 0;
};

HeapState& State() {
  static HeapState state;
  return state;
}

bool ShouldFail(std::size_t bytes) {
  HeapState& s = State();
  bool fail = false;
  if (s.failCountdown > 0 && --s.failCountdown == 0) fail = true;
  if (s.failWhen && s.failWhen(bytes)) fail = true;
  return fail;
}

// Blocks that were not asked to be zeroed start with a pattern, so a caller
// that relies on zeros it did not ask for shows it at once. Only the start:
// a huge block is not touched page by page.
constexpr unsigned char kUnzeroedPattern = 0xA5;
constexpr std::size_t kPatternBytes = 64 * 1024;

void* Allocate(std::size_t bytes, bool zero) {
  if (ShouldFail(bytes)) return nullptr;
  // The device's address space is 32 bits: no larger block could exist there.
  if (bytes > UINT32_MAX) return nullptr;
  // A block of no bytes is still a distinct block to free.
  std::size_t size = bytes > 0 ? bytes : 1;
  void* block = zero ? std::calloc(1, size) : std::malloc(size);
  if (block == nullptr) return nullptr;
  if (!zero) std::memset(block, kUnzeroedPattern, bytes < kPatternBytes ? bytes : kPatternBytes);
  ++State().live;
  return block;
}

void Release(void* block) {
  if (block == nullptr) return;
  std::free(block);
  --State().live;
}

// Any non-null value names the one process heap.
HANDLE__* ProcessHeap() { return reinterpret_cast<HANDLE__*>(&State()); }

}  // namespace

void FailAllocation(unsigned n) { State().failCountdown = n; }

void FailWhen(std::function<bool(std::size_t bytes)> predicate) { State().failWhen = std::move(predicate); }

void ClearFailures() {
  State().failCountdown = 0;
  State().failWhen = nullptr;
}

long LiveBlocks() { return State().live; }

}  // namespace dev::core::heap

namespace heap = dev::core::heap;

HLOCAL LocalAlloc(UINT uFlags, size_t uBytes) { return heap::Allocate(uBytes, (uFlags & LMEM_ZEROINIT) != 0); }

HLOCAL LocalFree(HLOCAL hMem) {
  heap::Release(hMem);
  return nullptr;
}

HANDLE GetProcessHeap(void) { return heap::ProcessHeap(); }

LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, size_t dwBytes) {
  if (hHeap != heap::ProcessHeap()) return nullptr;
  return heap::Allocate(dwBytes, (dwFlags & HEAP_ZERO_MEMORY) != 0);
}

BOOL HeapFree(HANDLE hHeap, DWORD, LPVOID lpMem) {
  if (hHeap != heap::ProcessHeap()) return FALSE;
  heap::Release(lpMem);
  return TRUE;
}
