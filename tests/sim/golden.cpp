// Golden snapshot files: tests/<area>/snapshots/<name>.txt of the source
// tree, rewritten only when PELMORA_UPDATE_SNAPSHOTS=1.
#include "tests/sim/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace dev::sim {

// Compares a text with a stored file under PELMORA_SOURCE_DIR, or rewrites that file and compares
// nothing when the environment asks for it. A missing file and a difference are both non-fatal
// failures, so the calling test runs on.
void ExpectGolden(std::string_view snapshot, std::string_view area, std::string_view name) {
  std::filesystem::path file = std::filesystem::path(PELMORA_SOURCE_DIR) / "tests" / std::string(area) /
                               "snapshots" / (std::string(name) + ".txt");
  const char* update = std::getenv("PELMORA_UPDATE_SNAPSHOTS");
  // Only the exact text 1 counts; an empty value, 0 or true still compares.
  if (update && std::string_view(update) == "1") {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << snapshot;
    std::cout << "[ snapshot ] rewrote " << file.string() << "\n";
    return;
  }
  // Binary here and in the writing branch, so line ends are compared as stored.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "no golden file " << file.string()
                  << " (run with PELMORA_UPDATE_SNAPSHOTS=1 to write it); the snapshot:\n"
                  << snapshot;
    return;
  }
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(golden.str(), snapshot) << "the screen differs from " << file.string();
}

}  // namespace dev::sim
