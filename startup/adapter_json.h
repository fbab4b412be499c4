// --json: the adapters' records as the device's network layer keeps them,
// with every address and gateway, the lease's server, WINS servers and
// times, and the client that holds it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/net/adapter.h"

namespace startup {

// A list with one object for each adapter, in the IP Helper's order.
std::string AdaptersJson(const std::vector<dev::net::Adapter>& adapters);

// The adapters of the moment as JSON; nothing when the kernel's tables
// cannot be read.
std::optional<std::string> CurrentAdaptersJson();

}  // namespace startup
