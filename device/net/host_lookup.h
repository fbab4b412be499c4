// The C library's side of the sockets: host name and IPv4 look-up. Kept
// apart because the platform's sockets header declares functions of the
// same names as the C library's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dev::net {

// The system's host name (uname's node name); nothing on failure.
std::optional<std::string> SystemHostName();

// The IPv4 addresses (network order) the resolver gives for a name.
std::vector<uint32_t> ResolveIPv4(const std::string& name);

// The descriptors this process may open (for the sockets start-up record).
unsigned OpenFileLimit();

}  // namespace dev::net
