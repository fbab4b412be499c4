// The host name and IPv4 host look-up behind the sockets library. Kept
// apart because the platform's sockets header declares functions of the
// same names as the C library's. The machine's own name is answered from
// the machine, as nss-myhostname answers it, never by a name server; any
// other name goes to the C library's resolver, waited for as every wait of
// the device is, and for a bounded time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/net/kernel_tables.h"

namespace dev::net {

// The system's host name (uname's node name) as the kernel has it, any
// bytes; nothing on failure.
std::optional<std::string> SystemHostName();

// Whether a name asked for is the machine's own: empty, or the host name
// (raw or as showable text) in any case, with one trailing dot or none.
bool IsOwnHostName(const std::string& name, const std::string& hostName);

// The addresses (network order) the machine gives its own name, at most
// that many, as nss-myhostname gives them: the IPv4 addresses of links
// that are up, neither deprecated nor of host scope or none, the widest
// scope first, then by link index and address, each once; 127.0.0.2 when
// there are none.
std::vector<uint32_t> OwnAddresses(const KernelTables& tables, size_t most);

// The IPv4 addresses (network order) the resolver gives for a name, each
// once; nothing when it has none or has not answered within the bound
// (its thread then finishes on its own).
std::vector<uint32_t> ResolveIPv4(const std::string& name);

// The descriptors this process may open (for the sockets start-up record).
unsigned OpenFileLimit();

}  // namespace dev::net
