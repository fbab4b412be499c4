// The start-up's modes that run the program without a screen and write
// what it would show to standard output.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/core.h"
#include "startup/readout.h"
#include "startup/start_up.h"

namespace startup {

// --print [IFACE]: the panel's fields of every adapter, or of the adapter
// of that platform name. The exit code: 0, or 1 when the program showed a
// failure message (on standard error) or no adapter has the name.
int PrintAdapterPanels(HINSTANCE program, const std::string& adapter, AnswerFor answerFor = nullptr);

// --report: the statistics report; 1 when the program showed a failure
// message instead.
int PrintStatisticsReport(HINSTANCE program);

// Writes text to standard output: 0, or 1 with the reason on standard
// error when it cannot be written whole.
int WriteOutput(const std::string& text);

// The same for a text that produce writes a piece at a time, so that a
// long one is never held whole.
int WriteOutputInPieces(const std::function<void(const PieceWriter& write)>& produce);

// A line on standard error, after the program's name.
void Complain(const std::string& line);

}  // namespace startup
