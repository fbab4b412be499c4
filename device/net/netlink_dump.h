// One rtnetlink dump: a request, then every reply message of it, checked
// strictly (sequence and port, DONE and ERROR) and kept whole in one buffer
// that the parsers walk.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace dev::net {

// The reply messages of a dump, back to back; parsers skip all but data.
using NetlinkMessages = std::vector<unsigned char>;

// What a dump asks for: message type (RTM_GETLINK, RTM_GETADDR,
// RTM_GETROUTE) and address family.
struct DumpRequest {
  uint16_t type;
  uint8_t family;
};

// Runs the dump on a socket of its own; an interrupted dump (the kernel's
// tables changed under it) is run again a few times. Nothing on failure.
std::optional<NetlinkMessages> Dump(DumpRequest request);

}  // namespace dev::net
