// A caller's buffer for the size-protocol queries: allocated as the caller
// would, with the size the platform asked for, and able to tell whether a
// pointer lies inside it.
#pragma once

#include <cstddef>
#include <memory>

#include "device/sim/net/network.h"

namespace simtest {

class CallerBuffer {
 public:
  explicit CallerBuffer(ULONG size);
  template <typename T>
  T* As() {
    return reinterpret_cast<T*>(storage_.get());
  }
  ULONG size() const { return size_; }
  // The whole object at p lies within the buffer.
  bool Holds(const void* p, std::size_t bytes) const;

 private:
  std::unique_ptr<std::max_align_t[]> storage_;
  ULONG size_;
};

// The result of a size query, then of the filling query with a buffer of the
// size reported: both results and the buffer.
struct TwoCalls {
  DWORD sizeResult;
  ULONG sizeReported;
  DWORD fillResult;
  std::unique_ptr<CallerBuffer> buffer;
};

template <typename Record>
TwoCalls QueryTwice(DWORD (*query)(Record*, PULONG)) {
  TwoCalls calls{};
  ULONG size = 0;
  calls.sizeResult = query(nullptr, &size);
  calls.sizeReported = size;
  calls.buffer = std::make_unique<CallerBuffer>(size);
  calls.fillResult = query(calls.buffer->As<Record>(), &size);
  return calls;
}

}  // namespace simtest
