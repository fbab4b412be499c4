// Reading outside files: only regular ones, never waiting on one, never
// past the cap. An alarm ends the test binary if a read ever blocks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "device/net/files.h"
#include "tests/temp_folder.h"

namespace dev::net {
namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
 protected:
  void SetUp() override { alarm(20); }
  void TearDown() override { alarm(0); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::string Write(const char* name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
    return Path(name);
  }

  const test::TempFolder dir_{"files"};
};

TEST_F(Files, OnlyRegularFilesAreRead) {
  const std::string regular = Write("eth0.lease", "lease");
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_symlink(regular, Path("link-to-regular"));
  fs::create_symlink("/dev/zero", Path("link-to-zero"));
  fs::create_directory(Path("folder"));
  struct Case {
    std::string path;
    Links links;
    bool read;
  };
  const Case cases[] = {
      {regular, Links::kRefuse, true},
      {Path("fifo"), Links::kRefuse, false},  // would wait for a writer for good
      {Path("fifo"), Links::kFollow, false},
      {"/dev/null", Links::kFollow, false},  // a device node
      {"/dev/zero", Links::kFollow, false},  // endless
      {Path("link-to-zero"), Links::kFollow, false},
      {Path("link-to-zero"), Links::kRefuse, false},
      {Path("link-to-regular"), Links::kRefuse, false},
      {Path("link-to-regular"), Links::kFollow, true},
      {Path("folder"), Links::kFollow, false},
      {Path("missing"), Links::kFollow, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto contents = ReadFile(c.path, kFileLimit, c.links);
    EXPECT_EQ(contents.has_value(), c.read);
    if (contents) {
      EXPECT_EQ(contents->data, "lease");
    }
    EXPECT_EQ(StatRegularFile(c.path, c.links).has_value(), c.read);
  }
}

TEST_F(Files, TheCapHoldsForSizesReportedAndUnreported) {
  EXPECT_EQ(ReadFile(Write("sixteen", std::string(16, 'x')), 16)->data.size(), 16u);
  EXPECT_FALSE(ReadFile(Write("seventeen", std::string(17, 'x')), 16));
  // A sparse file far larger than the cap is refused without being read.
  const std::string huge = Path("huge");
  std::ofstream(huge).close();
  fs::resize_file(huge, uintmax_t{1} << 40);
  EXPECT_FALSE(ReadFile(huge));
  EXPECT_EQ(StatRegularFile(huge)->identity.size, off_t{1} << 40);
  // /proc reports no size: its files are read to the end, and the cap
  // still holds.
  const auto status = ReadFile("/proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_NE(status->data.find("Pid:"), std::string::npos);
  EXPECT_FALSE(ReadFile("/proc/self/status", 16));
}

TEST_F(Files, IdentityChangesWithTheFileAndTimeIsTheModification) {
  const std::string path = Write("lease", "one");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const timespec times[2] = {{1000000000, 0}, {1700000000, 5}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const auto first = StatRegularFile(path);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->modified, 1700000000);
  EXPECT_EQ(ReadFile(path)->identity, first->identity);
  EXPECT_EQ(ReadFile(path)->modified, 1700000000);
  Write("lease", "two!");
  EXPECT_NE(StatRegularFile(path)->identity, first->identity);
}

// A file may bear any time its file system holds: the year 10000, or as
// far as ext4 goes (2446), is past what a count of nanoseconds in 64 bits
// holds, and before 1970 too.
TEST_F(Files, ATimeFarFromNowIsKeptAsItIs) {
  const std::string path = Write("lease", "one");
  for (const int64_t seconds : {int64_t{253402300800}, int64_t{-1}}) {
    SCOPED_TRACE(seconds);
    const timespec times[2] = {{0, 0}, {seconds, 999'999'999}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);  // as the file system keeps it
    const auto status = StatRegularFile(path);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->modified, st.st_mtim.tv_sec);
    EXPECT_EQ(status->identity.modifiedSeconds, st.st_mtim.tv_sec);
    EXPECT_EQ(status->identity.modifiedNanoseconds, st.st_mtim.tv_nsec);
    const timespec sooner[2] = {{0, 0}, {st.st_mtim.tv_sec - 1, st.st_mtim.tv_nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), sooner, 0), 0);
    EXPECT_NE(StatRegularFile(path)->identity, status->identity);
  }
}

TEST_F(Files, DirectoriesAreListedUpToTheCapAndNothingElseIs) {
  for (const char* name : {"a", "b", "c"}) Write(name, "");
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  EXPECT_EQ(ListDirectory(dir_.string()).size(), 4u);
  EXPECT_EQ(ListDirectory(dir_.string(), 2).size(), 2u);
  EXPECT_TRUE(ListDirectory(Path("fifo")).empty());
  EXPECT_TRUE(ListDirectory(Path("a")).empty());
  EXPECT_TRUE(ListDirectory("/dev/null").empty());
}

}  // namespace
}  // namespace dev::net
