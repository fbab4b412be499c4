// The diagnostic trace: nothing without PELMORA_TRACE; with it, lines
// appended to that regular file alone, which is made 0600 and never
// reached through a link, a FIFO or a device.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "device/core/trace.h"
#include "tests/temp_folder.h"

namespace dev::core {
namespace {

namespace fs = std::filesystem;

class Trace : public ::testing::Test {
 protected:
  // The variable belongs to the whole process and is only looked at again on request, so both
  // steps are needed to keep one test's path from the next. They run before folder_ is destroyed.
  ~Trace() override {
    unsetenv("PELMORA_TRACE");
    ReadTraceSettingAgain();
  }
  void TraceTo(const fs::path& path) {
    setenv("PELMORA_TRACE", path.c_str(), 1);
    ReadTraceSettingAgain();
  }
  static std::string Text(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  const test::TempFolder folder_{"trace"};
};

TEST_F(Trace, NothingIsWrittenUnlessAFileIsNamed) {
  unsetenv("PELMORA_TRACE");
  ReadTraceSettingAgain();
  EXPECT_FALSE(Tracing());
  // An empty value counts as no file, just like an unset variable.
  TraceTo("");
  EXPECT_FALSE(Tracing());
  // Inside the fixture a plain Trace names the test class, so the function needs its core::
  // prefix.
  core::Trace("net: read ", "/x");
  EXPECT_TRUE(fs::is_empty(folder_.path()));
}

TEST_F(Trace, LinesAreAppendedToANewFileOnlyItsOwnerReads) {
  const fs::path file = folder_ / "trace.log";
  TraceTo(file);
  ASSERT_TRUE(Tracing());
  core::Trace("net: read ", std::string("/run/x"), ": ", 42, " bytes");
  core::Trace("net: read /y: ", Errno{ENOENT});
  // The mask leaves just the permission bits, which must be exactly read and write for the owner.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const std::string text = Text(file);
  EXPECT_NE(text.find("pelmora[" + std::to_string(getpid()) + "] net: read /run/x: 42 bytes\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("net: read /y: ENOENT (No such file or directory)\n"), std::string::npos) << text;
  // A second run appends.
  ReadTraceSettingAgain();
  core::Trace("again");
  // The earlier text must still open the file, which shows that reading the setting again did not
  // truncate it.
  EXPECT_TRUE(Text(file).starts_with(text));
  EXPECT_TRUE(Text(file).ends_with("again\n"));
}

TEST_F(Trace, OnlyARegularFileIsWrittenNeverThroughALink) {
  std::ofstream(folder_ / "target") << "kept";
  fs::create_symlink(folder_ / "target", folder_ / "link");
  // Nobody reads this FIFO, so an ordinary blocking open for writing would hang the test instead
  // of failing it.
  ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
  for (const fs::path& place : {folder_ / "link", folder_ / "fifo", fs::path("/dev/null"), folder_.path()}) {
    TraceTo(place);
    EXPECT_FALSE(Tracing()) << place;  // and it did not wait for a reader
    core::Trace("nothing");
  }
  // Reads the target itself: a write through the link would have changed it.
  EXPECT_EQ(Text(folder_ / "target"), "kept");
}

}  // namespace
}  // namespace dev::core
