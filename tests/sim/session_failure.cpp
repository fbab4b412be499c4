// The headless screen's failures are GoogleTest's non-fatal failures, at the
// place in the session where the step went wrong.
#include <gtest/gtest.h>

#include "device/sim/screen/session.h"

namespace dev::sim {

void ReportFailure(std::string_view what, const char* file, int line) { ADD_FAILURE_AT(file, line) << what; }

}  // namespace dev::sim
