// The start-up's modes that run the program without a screen and write
// what it would show to standard output.
#pragma once

#include <optional>
#include <string>

#include "platform/core.h"

namespace startup {

// --print [IFACE]: the panel's fields of every adapter, or of the adapter
// of that platform name. The exit code: 0, or 1 when the program showed a
// failure message (on standard error) or no adapter has the name.
int PrintAdapterPanels(HINSTANCE program, const std::string& adapter);

// --report: the statistics report; 1 when the program showed a failure
// message instead.
int PrintStatisticsReport(HINSTANCE program);

// Writes text to standard output: 0, or 1 with the reason on standard
// error when it cannot be written whole.
int WriteOutput(const std::string& text);

// A line on standard error, after the program's name.
void Complain(const std::string& line);

}  // namespace startup
