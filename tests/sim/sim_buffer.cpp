#include "sim_buffer.h"

#include <cstdint>
#include <cstring>

namespace simtest {

CallerBuffer::CallerBuffer(ULONG size)
    : storage_(new std::max_align_t[size / sizeof(std::max_align_t) + 1]), size_(size) {
  // Garbage, not zeros: the records must not depend on the caller's zero-fill.
  std::memset(storage_.get(), 0xEE, size);
}

bool CallerBuffer::Holds(const void* p, std::size_t bytes) const {
  auto start = reinterpret_cast<std::uintptr_t>(storage_.get());
  auto at = reinterpret_cast<std::uintptr_t>(p);
  return at >= start && at + bytes <= start + size_;
}

}  // namespace simtest
