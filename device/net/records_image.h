// The platform's adapter records of one moment, laid once into bytes of
// their own and copied from there into each caller's buffer: a query that
// finds nothing changed costs one copy, not the writing of every record.
// The chain pointers in the bytes point where the last copy went, so that
// a caller who gets the same block from the heap each time (as a caller of
// the size protocol does) gets a plain copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "device/net/adapter.h"

namespace dev::net {

class RecordsImage {
 public:
  explicit RecordsImage(const std::vector<Adapter>& adapters);

  size_t Count() const { return count_; }
  // Bytes a caller's buffer needs.
  size_t Size() const { return size_; }
  // Fills a buffer of at least Size() bytes, aligned for the records; every
  // chain pointer points into it.
  void CopyTo(void* buffer);

 private:
  void PointInto(uintptr_t base);

  size_t count_;
  size_t size_;
  std::unique_ptr<std::byte[]> bytes_;
  uintptr_t base_;  // where the chain pointers in bytes_ point now
  std::vector<size_t> pointers_;  // offsets of the chain pointers that are set
};

}  // namespace dev::net
