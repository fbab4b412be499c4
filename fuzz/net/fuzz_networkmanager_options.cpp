// NetworkManager's DHCP4Config options: the input is name, zero byte, value,
// zero byte, and so on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/net/clients/networkmanager/networkmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  dev::net::networkmanager::DhcpOptions options;
  size_t at = 0;
  while (at < text.size()) {
    const size_t nameEnd = text.find('\0', at);
    // A name with no zero byte after it has no value and is dropped.
    if (nameEnd == std::string::npos) break;
    size_t valueEnd = text.find('\0', nameEnd + 1);
    // The last value may lack its zero byte: the three bytes a, zero, b still give a pair, and at
    // becomes 4, which ends the loop.
    if (valueEnd == std::string::npos) valueEnd = text.size();
    options.emplace_back(text.substr(at, nameEnd - at), text.substr(nameEnd + 1, valueEnd - nameEnd - 1));
    at = valueEnd + 1;
  }
  dev::net::networkmanager::LeaseFromOptions(options);
  return 0;
}
