// /proc/net/udp counted, and /proc/net/sockstat's TCP entries.
#include <cstddef>
#include <cstdint>

#include "device/net/statistics.h"
#include "device/net/text_tables.h"

// The same bytes go to both readers, so each also meets text laid out for the other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  dev::net::CountTableRows(text);
  dev::net::TcpTableEntries(text);
  return 0;
}
