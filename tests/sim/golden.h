// Golden snapshot files of the headless screen.
#pragma once

#include <string_view>

namespace dev::sim {

// Compares a snapshot with the golden file tests/<area>/snapshots/<name>.txt
// of the source tree: a test failure showing both when they differ. With
// PELMORA_UPDATE_SNAPSHOTS=1 in the environment the file is written instead
// and the run says which file it rewrote; never otherwise.
void ExpectGolden(std::string_view snapshot, std::string_view area, std::string_view name);

}  // namespace dev::sim
