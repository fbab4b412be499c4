// A udhcpc's command line as /proc gives it: arguments ended by zero bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/net/clients/client.h"
#include "device/net/clients/udhcpc/udhcpc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  dev::net::Command argv{"udhcpc"};
  for (size_t at = 0; at < raw.size();) {
    const size_t end = raw.find('\0', at);
    argv.push_back(raw.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  // Any counts it reads give a time within the longest wait.
  const auto limit = dev::net::udhcpc::ReadArguments(argv, 1).TimeLimit();
  if (limit < std::chrono::seconds(1) || limit > dev::net::kLongestWait) __builtin_trap();
  return 0;
}
