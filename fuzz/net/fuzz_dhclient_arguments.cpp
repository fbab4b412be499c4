// A dhclient's command line as /proc gives it: arguments ended by zero bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/net/clients/dhclient/dhclient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  dev::net::Command argv{"/usr/sbin/dhclient"};
  for (size_t at = 0; at < raw.size();) {
    const size_t end = raw.find('\0', at);
    argv.push_back(raw.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  dev::net::dhclient::ReadArguments(argv);
  dev::net::dhclient::QuietStop(argv, "/usr/bin/true");
  return 0;
}
