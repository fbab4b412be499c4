// resolv.conf, also as systemd-resolved's upstream list.
#include <cstddef>
#include <cstdint>

#include "device/net/host_params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto config = dev::net::ParseResolvConf({reinterpret_cast<const char*>(data), size});
  // One parse serves as both arguments, so the two configs are always equal here.
  dev::net::DnsServers(config, config);
  return 0;
}
