// systemd-networkd's link state file and the .network files it names.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "device/net/clients/networkd/networkd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  dev::net::networkd::NetworkFiles(text);
  dev::net::networkd::AsksForDhcp4(text, false);
  return 0;
}
