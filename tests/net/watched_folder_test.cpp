// A watched folder of records: every look shows the folder as it is, and a
// file is made into a record again only when it changed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "device/net/clients/watched_folder.h"
#include "tests/net/open_handles.h"
#include "tests/temp_folder.h"

namespace dev::net {
namespace {

namespace fs = std::filesystem;
using net_test::InotifyInstances;

// The fixture gives each test a folder path, not a folder: a test creates it when it wants it
// there, so the missing-folder case can be tried first.
class Watched : public ::testing::Test {
 protected:
  // The unnamed stream is closed at the end of the statement, so the text is in the file before
  // the next look. A second call truncates the file under the same name. Without the folder the
  // open fails silently, so tests create it first.
  void Write(const std::string& name, const std::string& text) { std::ofstream(folder_ + "/" + name) << text; }

  const test::TempFolder base_{"watched"};
  Watches watches_;
  // Built from base_, which therefore has to stay declared above it.
  const std::string folder_ = (base_ / "leases").string();
};

TEST_F(Watched, EveryLookShowsTheFolderAsItIsNow) {
  WatchedFolder watched(watches_, folder_);
  EXPECT_TRUE(watched.Entries().empty()) << "no folder yet";
  fs::create_directory(folder_);
  Write("eth0.lease", "one");
  ASSERT_EQ(watched.Entries().count("eth0.lease"), 1u);
  EXPECT_EQ(watched.Entries().at("eth0.lease").type, static_cast<mode_t>(S_IFREG));
  // A copy, because the next look may change the entry it came from.
  const FileIdentity first = watched.Entries().at("eth0.lease").status.identity;
  // Six bytes after three, so the two writes differ in size too.
  Write("eth0.lease", "longer");
  EXPECT_NE(watched.Entries().at("eth0.lease").status.identity, first);
  ASSERT_EQ(mkfifo((folder_ + "/fifo").c_str(), 0600), 0);
  EXPECT_EQ(watched.Entries().at("fifo").type, static_cast<mode_t>(S_IFIFO));
  fs::rename(folder_ + "/eth0.lease", folder_ + "/eth1.lease");
  EXPECT_EQ(watched.Entries().count("eth0.lease"), 0u);
  EXPECT_EQ(watched.Entries().count("eth1.lease"), 1u);
  // The folder itself replaced: the new one is what counts.
  fs::rename(folder_, base_ / "old");
  // The moved folder still holds eth1.lease and fifo; a watch that followed it to its new name
  // would show two entries here.
  EXPECT_TRUE(watched.Entries().empty());
  fs::create_directory(folder_);
  Write("wlan0.lease", "x");
  EXPECT_EQ(watched.Entries().size(), 1u);
  EXPECT_EQ(watched.Entries().count("wlan0.lease"), 1u);
}

TEST_F(Watched, AChangeIsToldOnceWhetherTheFolderIsWatchedOrListedAtEveryLook) {
  fs::create_directory(folder_);
  // A missing folder has no watch: it is listed at every look.
  WatchedFolder watched(watches_, folder_), missing(watches_, (base_ / "missing").string());
  for (WatchedFolder* f : {&watched, &missing}) {
    EXPECT_TRUE(f->ChangedSinceAsked()) << "the first question";
    EXPECT_FALSE(f->ChangedSinceAsked()) << "nothing changed";
  }
  Write("eth0.lease", "one");
  // The write falls between two questions: the first tells it, the second has nothing left to
  // tell.
  EXPECT_TRUE(watched.ChangedSinceAsked());
  EXPECT_FALSE(watched.ChangedSinceAsked());
  EXPECT_FALSE(missing.ChangedSinceAsked()) << "listed again, the same";
  fs::create_directory(base_ / "missing");
  std::ofstream(base_ / "missing" / "eth0.lease") << "one";
  // The folder's creation and its first file come before one question, and are told as one change.
  EXPECT_TRUE(missing.ChangedSinceAsked());
  EXPECT_FALSE(missing.ChangedSinceAsked());
}

TEST_F(Watched, AFolderLookedAtOnceIsListedAtTheFirstLookWithoutAnInstance) {
  // Counted before the Watches is made, so an instance opened at any later step would show in the
  // last check.
  const int before = InotifyInstances();
  Watches once(Looks::kOnce);
  fs::create_directory(folder_);
  Write("eth0.lease", "one");
  WatchedFolder watched(once, folder_);
  EXPECT_EQ(watched.Entries().size(), 1u);
  Write("eth1.lease", "two");
  EXPECT_EQ(watched.Entries().size(), 1u) << "one look for the run";
  // The first question is answered yes even after looks; the second stays no although eth1.lease
  // was added meanwhile.
  EXPECT_TRUE(watched.ChangedSinceAsked());
  EXPECT_FALSE(watched.ChangedSinceAsked());
  EXPECT_EQ(InotifyInstances(), before);
}

TEST_F(Watched, FoldersShareOneInstanceAndEachKeepsWhatTheOthersRead) {
  // watches_ already exists here, so the one instance more counted below was opened after this
  // point, not by its constructor.
  const int before = InotifyInstances();
  fs::create_directory(folder_);
  fs::create_directory(base_ / "links");
  WatchedFolder leases(watches_, folder_), links(watches_, (base_ / "links").string());
  EXPECT_TRUE(leases.Entries().empty());
  EXPECT_TRUE(links.Entries().empty());
  EXPECT_EQ(InotifyInstances(), before + 1);
  // The other folder's look reads this one's event first: it is kept for
  // this one's next look.
  Write("eth0.lease", "one");
  EXPECT_TRUE(links.Entries().empty());
  EXPECT_EQ(leases.Entries().count("eth0.lease"), 1u);
  // A folder replaced is watched again, the other one kept as it was.
  fs::rename(base_ / "links", base_ / "old-links");
  fs::create_directory(base_ / "links");
  std::ofstream(base_ / "links" / "2") << "x";
  EXPECT_EQ(leases.Entries().size(), 1u);
  EXPECT_EQ(links.Entries().count("2"), 1u);
  // Finding "2" could come from a fresh listing alone; "3" must be noticed after that look.
  std::ofstream(base_ / "links" / "3") << "x";
  EXPECT_EQ(links.Entries().size(), 2u);
  EXPECT_EQ(InotifyInstances(), before + 1);
}

TEST_F(Watched, FilesAreMadeIntoRecordsAgainOnlyWhenTheyChange) {
  fs::create_directory(folder_);
  Write("eth0.lease", "one");
  WatchedFolder watched(watches_, folder_);
  MadeOfFiles<std::string> made;
  int makes = 0;
  // Each call looks at the folder anew and hands the current entry to Get; makes counts how often
  // the file was really read.
  const auto get = [&] {
    const auto& entries = watched.Entries();
    return made.Get("eth0.lease", entries.at("eth0.lease"), [&] {
      ++makes;
      std::ifstream in(folder_ + "/eth0.lease");
      std::string text;
      in >> text;
      return text;
    });
  };
  EXPECT_EQ(get(), "one");
  EXPECT_EQ(get(), "one");
  EXPECT_EQ(makes, 1);
  // As long as "one", so the size alone cannot tell this change.
  Write("eth0.lease", "two");
  EXPECT_EQ(get(), "two");
  EXPECT_EQ(makes, 2);
}

}  // namespace
}  // namespace dev::net
