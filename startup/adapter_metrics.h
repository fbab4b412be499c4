// --metrics: the adapters' records in the Prometheus text exposition
// format (0.0.4), as node_exporter's textfile collector reads them: what
// each adapter is (its kind, state and MTU), whether DHCP manages it, its
// lease's server and times, its addresses and default gateways of both
// families.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/net/adapter.h"
#include "startup/start_up.h"

namespace startup {

// The families with a HELP and a TYPE line each, their series in the IP
// Helper's order of the adapters; a family without a series is left out.
// Every series is keyed by the interface name. A label value that is
// UTF-8 without control characters is written as it is; any other (a name
// may hold any byte but '/', ':', NUL and blanks) with each byte that is
// not UTF-8 or is a control character as \xNN and each backslash doubled,
// marked by " (escaped)" at its end: as no interface name holds a blank,
// two names never share a label value.
std::string AdapterMetrics(const std::vector<dev::net::Adapter>& adapters);

// Writes the adapters of the moment as metrics (RecordsText).
std::optional<size_t> CurrentAdapterMetrics(const PieceWriter& write);

}  // namespace startup
