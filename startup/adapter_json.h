// --json: the adapters' records as the device's network layer keeps them:
// each link's kind, state and MTU, every address and gateway of both
// families in the kernel's order, the lease's server, WINS servers and
// times, and the client that holds it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/net/adapter.h"
#include "startup/start_up.h"

namespace startup {

// A list with one object for each adapter, in the IP Helper's order,
// written an adapter at a time; false when write took no more.
bool WriteAdaptersJson(const std::vector<dev::net::Adapter>& adapters, const PieceWriter& write);
// The same as one text.
std::string AdaptersJson(const std::vector<dev::net::Adapter>& adapters);

// Writes the adapters of the moment as JSON (RecordsText).
std::optional<size_t> CurrentAdaptersJson(const PieceWriter& write);

}  // namespace startup
