// A udev database entry of a network device.
#include <cstddef>
#include <cstdint>

#include "device/net/text_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  dev::net::UdevProperty(text, "ID_MODEL_FROM_DATABASE");
  dev::net::UdevProperty(text, "ID_VENDOR_FROM_DATABASE");
  return 0;
}
