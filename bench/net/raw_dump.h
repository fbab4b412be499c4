// The least a netlink dump costs: the request, every read of its replies
// received and checked, nothing parsed or kept.
#pragma once

#include "device/net/netlink_dump.h"

namespace bench_net {

inline bool RawDump(const dev::net::DumpRequest& request) {
  size_t bytes = 0;
  return dev::net::Dump(request, [&](std::span<const unsigned char> chunk) { bytes += chunk.size(); }, [&] { bytes = 0; });
}

}  // namespace bench_net
