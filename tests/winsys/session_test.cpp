// The headless screen itself: a script that runs out, taps on text that is
// not there, snapshots and golden files that differ all fail the test
// instead of passing or hanging; the instance registry stays private.
#include <gtest/gtest-spi.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "tests/sim/golden.h"
#include "tests/winsys/recorder.h"

namespace winsys_test {
namespace {

void RunWithoutScript() {
  CreateMainWindow();
  RunLoop();
}

TEST_F(WinsysTest, AScriptThatRunsOutFailsWithTheScreenAndStopsTheRun) {
  EXPECT_NONFATAL_FAILURE(RunWithoutScript(), "the script ran out while the program still waits for input");
  EXPECT_TRUE(session.Finished());
}

void TapMissingText() {
  dev::sim::Session& s = *dev::sim::Session::Current();
  s.Tap("Renew").Stop();
  CreateMainWindow();
  RunLoop();
}

TEST_F(WinsysTest, ATapOnTextThatIsNotShownFails) {
  EXPECT_NONFATAL_FAILURE(TapMissingText(), "nothing on the screen reads \"Renew\"");
}

void ShotNotTaken() { dev::sim::Session::Current()->Shot("never"); }
void DifferentPanel() { dev::sim::ExpectGolden("not the panel\n", "winsys", "panel"); }
void MissingGolden() { dev::sim::ExpectGolden("x\n", "winsys", "no-such-snapshot"); }

TEST_F(WinsysTest, UnknownSnapshotsAndDifferingGoldenFilesFail) {
  EXPECT_NONFATAL_FAILURE(ShotNotTaken(), "no snapshot named \"never\"");
  // Compared, never rewritten, whatever the run was asked to do.
  const char* update = std::getenv("PELMORA_UPDATE_SNAPSHOTS");
  std::string saved = update ? update : "";
  unsetenv("PELMORA_UPDATE_SNAPSHOTS");
  EXPECT_NONFATAL_FAILURE(DifferentPanel(), "the screen differs from");
  EXPECT_NONFATAL_FAILURE(MissingGolden(), "no golden file");
  if (update) setenv("PELMORA_UPDATE_SNAPSHOTS", saved.c_str(), 1);
}

TEST_F(WinsysTest, TheInstanceRegistryLivesInAPrivateDirectoryOfTheSession) {
  const std::string& dir = session.RegistryDirectory();
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
  CreateMainWindow();  // a top-level window claims its class
  EXPECT_FALSE(std::filesystem::is_empty(dir));
}

}  // namespace
}  // namespace winsys_test
