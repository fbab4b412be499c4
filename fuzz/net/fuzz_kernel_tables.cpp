// Notifications applied to the mirror of the kernel's tables, one read at a
// time, in an aligned copy as the receive buffer would hold them: the first
// bytes say where the input is cut into reads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/net/kernel_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dev::net::TableMirror mirror;
  size_t at = 0;
  while (at + 2 <= size) {
    const size_t length = std::min<size_t>(size - at - 2, (data[at] << 8) | data[at + 1]);
    const std::vector<unsigned char> read(data + at + 2, data + at + 2 + length);
    mirror.Apply(read, 100);
    at += 2 + length;
  }
  return 0;
}
