// Releases remembered from one run to the next: the file's text, the file
// as only its user may trust it, and a release one run made that the next
// run knows, shows and takes back with the command the client left, and
// with nothing else.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "device/net/clients/hold_memory.h"
#include "device/net/clients/released_file.h"
#include "device/net/lease_requests.h"
#include "tests/net/client_tree.h"

namespace dev::net {

void PrintTo(const Released& r, std::ostream* os) {
  *os << r.index << " " << testing::PrintToString(r.interface) << " " << r.client << " "
      << testing::PrintToString(r.again);
}

namespace {

using net_test::ClientTree;
using net_test::Recorded;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ReleasedText, EveryByteComesBackAndOnlyForItsScope) {
  const std::vector<Released> releases = {
      {2, "eth0", "dhclient", Command{"/usr/sbin/dhclient", "-lf", "a\nb c\xfe", "", "eth0"}},
      {7, "w\xfflan 0", "NetworkManager", std::nullopt},
  };
  const std::string text = ReleasedText("boot net 3", releases);
  EXPECT_EQ(ReadReleasedText(text, "boot net 3"), releases);
  EXPECT_EQ(ReadReleasedText(text, "boot net 4"), std::nullopt) << "another namespace's";
  EXPECT_EQ(ReadReleasedText(text, "other net 3"), std::nullopt) << "another boot's";
  EXPECT_EQ(ReadReleasedText(text.substr(0, text.size() - 1), "boot net 3"), std::nullopt) << "not whole";
  EXPECT_EQ(ReadReleasedText("", "boot net 3"), std::nullopt);
  EXPECT_EQ(ReadReleasedText(ReleasedText("boot net 3", {}), "boot net 3"), std::vector<Released>{});
}

TEST(ReleasedText, BoundedToTheNewest) {
  std::vector<Released> many;
  for (uint32_t i = 1; i <= kReleasedEntries + 5; ++i) many.push_back({i, "eth" + std::to_string(i), "dhcpcd", {}});
  const auto kept = ReadReleasedText(ReleasedText("s", many), "s");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), kReleasedEntries);
  EXPECT_EQ(kept->back(), many.back());
  EXPECT_EQ(kept->front().index, 6u);
  // Commands too large for the file: as many of the newest as fit.
  const Command huge{"/usr/sbin/dhclient", std::string(kReleasedLimit / 3, 'x'), "eth0"};
  std::vector<Released> large;
  for (uint32_t i = 1; i <= 4; ++i) large.push_back({i, "eth0", "dhclient", huge});
  const std::string text = ReleasedText("s", large);
  EXPECT_LE(text.size(), kReleasedLimit);
  const auto fit = ReadReleasedText(text, "s");
  ASSERT_TRUE(fit);
  ASSERT_EQ(fit->size(), 2u);
  EXPECT_EQ(fit->back().index, 4u);
}

TEST(ReleasedFile, ReadOnlyWhenOnlyItsUserMay) {
  ClientTree tree;
  const std::string path = tree.Path("user/released");
  const auto written = WriteReleasedFile(path, "words");
  ASSERT_TRUE(written);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(written->inode, st.st_ino);
  EXPECT_EQ(ReadReleasedFile(path, geteuid())->data, "words");
  EXPECT_FALSE(ReadReleasedFile(path, geteuid() + 1)) << "another user's";
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  EXPECT_FALSE(ReadReleasedFile(path, geteuid())) << "open to others";
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  std::filesystem::create_symlink(path, tree.Path("user/link"));
  EXPECT_FALSE(ReadReleasedFile(tree.Path("user/link"), geteuid())) << "a link";
  // Written again: a new file renamed over the old one, nothing left beside.
  const auto again = WriteReleasedFile(path, "other words");
  ASSERT_TRUE(again);
  EXPECT_NE(again->inode, written->inode);
  EXPECT_EQ(ReadReleasedFile(path, geteuid())->data, "other words");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(tree.Path("user"))) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link", "released"}));
}

// dhclient, as the lab's ran (recorded/dhclient): released in one run, its
// process then gone; the next run shows the adapter as dhclient's and
// takes the release back with the command it left.
class ReleasedDhclient : public ::testing::Test {
 protected:
  ReleasedDhclient() {
    tree_.Program("usr/bin/true");
    tree_.Program("usr/sbin/dhclient");
    tree_.Place("dhclient/proc-net-packet", "proc/net/packet");
    tree_.Write("proc/sys/kernel/random/boot_id", "5b4c7a8e-0d1f-4f5e-9a8b-2c3d4e5f6a7b\n");
    tree_.AnswerAsRecorded("dhclient");
  }

  // eth0 as the kernel has it now: leased once the lease file is there.
  DWORD Ask(LeaseRequest request) {
    return RequestLease(tree_.net(), kIndex, request, [&](uint32_t index) {
      return index == kIndex ? std::optional(Eth0()) : std::nullopt;
    });
  }
  Adapter Eth0() const {
    return std::filesystem::exists(tree_.Path("var/lib/dhcp/dhclient.eth0.leases"))
               ? tree_.Adapter("eth0", kIndex, {"198.18.0.108"})
               : tree_.Adapter("eth0", kIndex, {});
  }
  // The lab's client runs, with its lease.
  void Running() {
    tree_.Process(kPid, "usr/sbin/dhclient", tree_.Rooted(ReadWhole(Recorded("dhclient/cmdline"))));
    tree_.Place("dhclient/dhclient.eth0.leases", "var/lib/dhcp/dhclient.eth0.leases");
  }
  // What its release does: the process ends, the lease file goes.
  void Released() {
    std::filesystem::remove_all(tree_.Path("proc/" + std::to_string(kPid)));
    std::filesystem::remove(tree_.Path("var/lib/dhcp/dhclient.eth0.leases"));
  }
  // The release one run leaves, as the next finds it.
  std::vector<dev::net::Released> File() const {
    const std::string scope = ReleasesScope(tree_.net().roots);
    return ReadReleasedText(ReadWhole(tree_.Path(ClientTree::kReleasesFile)), scope).value_or(std::vector<dev::net::Released>{});
  }

  static constexpr uint32_t kIndex = 2;  // the lab's eth0
  static constexpr pid_t kPid = 4242;
  ClientTree tree_;
};

TEST_F(ReleasedDhclient, TheNextRunKnowsTheReleaseAndItsRenewTakesItBack) {
  Running();
  tree_.runner.answer = [&](const Command& c) {
    if (c[1] == "-r") Released();
    return core::ChildOutcome{core::ChildOutcome::End::kExited, 0, {}};
  };
  ASSERT_EQ(Ask(LeaseRequest::kRelease), static_cast<DWORD>(NO_ERROR));
  const Command restart = tree_.runner.asked.back();
  ASSERT_EQ(File().size(), 1u);
  EXPECT_EQ(File()[0].client, "dhclient");

  tree_.NewRun();
  const DhcpHold hold = tree_.HoldOf(Eth0());
  EXPECT_EQ(hold.state, LeaseState::kManagedWithoutLease);
  EXPECT_EQ(hold.client, &tree_.Client("dhclient"));
  // Renew starts the client as it was started, which gets the lease.
  tree_.runner.asked.clear();
  tree_.runner.answer = [&](const Command&) {
    Running();
    return core::ChildOutcome{core::ChildOutcome::End::kExited, 0, {}};
  };
  ASSERT_EQ(Ask(LeaseRequest::kRenew), static_cast<DWORD>(NO_ERROR));
  Command asked = restart;
  asked[1] = "-nw";  // without its -r, as a daemon at once
  EXPECT_EQ(tree_.runner.asked, std::vector<Command>{asked});
  // The lease is back: nothing is left to remember.
  EXPECT_TRUE(File().empty());
  Released();
  tree_.NewRun();
  EXPECT_EQ(tree_.HoldOf(Eth0()).state, LeaseState::kNotManaged);
}

// The lease got again without Pelmora (dhclient started by hand after the
// release): the release is forgotten, so that once that client is gone
// the adapter is no DHCP one. A lease obtained before the release was
// made (still held while the release is waited for) forgets nothing.
TEST_F(ReleasedDhclient, ALeaseGotAgainByOtherMeansEndsTheRelease) {
  // What dhclient's release leaves: its start again, which takes the
  // release back while dhclient is there.
  const Command again = {tree_.Path("usr/sbin/dhclient"), "-1", "-lf", tree_.Path("var/lib/dhcp/dhclient.eth0.leases"),
                         "eth0"};
  const std::string scope = ReleasesScope(tree_.net().roots);
  ASSERT_TRUE(WriteReleasedFile(tree_.Path(ClientTree::kReleasesFile),
                                ReleasedText(scope, {{kIndex, "eth0", "dhclient", again}})));
  Running();
  tree_.NewRun();
  EXPECT_EQ(tree_.HoldOf(Eth0()).state, LeaseState::kHeld);
  EXPECT_EQ(File().size(), 1u) << "the lease is older than the release";
  // The release made before the lease was obtained (the recorded lease's
  // expiry, 08:40:39, less its 3600 s): the lease is got again.
  const timespec before[2] = {{1797666000, 0}, {1797666000, 0}};  // 2026-12-19 07:40:00 GMT
  ASSERT_EQ(utimensat(AT_FDCWD, tree_.Path(ClientTree::kReleasesFile).c_str(), before, 0), 0);
  tree_.NewRun();
  EXPECT_EQ(tree_.HoldOf(Eth0()).state, LeaseState::kHeld);
  EXPECT_TRUE(File().empty());
  Released();
  tree_.NewRun();
  EXPECT_EQ(tree_.HoldOf(Eth0()).state, LeaseState::kNotManaged);
}

// Releases of interfaces gone are dropped as soon as the file is read
// where every link is known; a list of one link alone tells nothing gone.
TEST_F(ReleasedDhclient, ReleasesOfInterfacesGoneAreDropped) {
  const std::string scope = ReleasesScope(tree_.net().roots);
  const std::vector<dev::net::Released> releases = {
      {kIndex, "eth0", "dhclient", std::nullopt}, {7, "eth9", "dhclient", std::nullopt}, {3, "eth1", "dhcpcd", {}}};
  ASSERT_TRUE(WriteReleasedFile(tree_.Path(ClientTree::kReleasesFile), ReleasedText(scope, releases)));
  tree_.NewRun();
  tree_.HoldOf(Eth0());
  EXPECT_EQ(File(), releases) << "no list of the links yet";
  tree_.net().adapters = {1, {Eth0(), tree_.Adapter("eth1", 4, {})}};
  tree_.HoldOf(Eth0());
  EXPECT_EQ(File(), std::vector<dev::net::Released>{releases[0]}) << "eth1 is another interface now";
}

// A release in the file is taken back only as what the client's release
// leaves, for the interface it was made on, by a client still there:
// never anything else is run.
TEST_F(ReleasedDhclient, NothingElseIsTakenBackOrRun) {
  const std::string program = tree_.Path("usr/sbin/dhclient");
  const Command own = {program, "-1", "-lf", tree_.Path("var/lib/dhcp/dhclient.eth0.leases"), "eth0"};
  struct Case {
    const char* what;
    dev::net::Released release;
    LeaseState state;
  };
  const Case cases[] = {
      {"the client's own command", {kIndex, "eth0", "dhclient", own}, LeaseState::kManagedWithoutLease},
      {"another program", {kIndex, "eth0", "dhclient", Command{"/bin/sh", "-c", "eth0"}}, LeaseState::kNotManaged},
      {"dhclient's name at another path", {kIndex, "eth0", "dhclient", [&] { auto c = own; c[0] = "/tmp/dhclient"; return c; }()},
       LeaseState::kNotManaged},
      {"for another interface", {kIndex, "eth0", "dhclient", [&] { auto c = own; c.back() = "eth1"; return c; }()},
       LeaseState::kNotManaged},
      {"a release, not a start", {kIndex, "eth0", "dhclient", [&] { auto c = own; c.insert(c.begin() + 1, "-r"); return c; }()},
       LeaseState::kNotManaged},
      {"no command", {kIndex, "eth0", "dhclient", std::nullopt}, LeaseState::kNotManaged},
      {"the index names another interface now", {kIndex, "eth9", "dhclient", own}, LeaseState::kNotManaged},
      {"a client of no such name", {kIndex, "eth0", "pump", own}, LeaseState::kNotManaged},
      // NetworkManager is not on the bus: gone.
      {"a client no longer there", {kIndex, "eth0", "NetworkManager", std::nullopt}, LeaseState::kNotManaged},
  };
  for (const Case& c : cases) {
    const std::string scope = ReleasesScope(tree_.net().roots);
    ASSERT_TRUE(WriteReleasedFile(tree_.Path(ClientTree::kReleasesFile), ReleasedText(scope, {c.release})));
    tree_.NewRun();
    EXPECT_EQ(tree_.HoldOf(Eth0()).state, c.state) << c.what;
    tree_.runner.answer = [](const Command&) { return core::ChildOutcome{core::ChildOutcome::End::kExited, 1, {}}; };
    tree_.runner.asked.clear();
    const DWORD renewed = Ask(LeaseRequest::kRenew);
    if (c.state == LeaseState::kNotManaged) {
      EXPECT_EQ(renewed, static_cast<DWORD>(ERROR_NOT_SUPPORTED)) << c.what;
      EXPECT_TRUE(tree_.runner.asked.empty()) << c.what;
    } else {
      Command asSystem;
      for (const std::string& a : own) asSystem.push_back(tree_.AsOnSystem(a));
      asSystem.insert(asSystem.begin() + 1, "-nw");  // as a daemon at once
      EXPECT_EQ(tree_.runner.asked, std::vector<Command>{asSystem}) << c.what;
    }
  }
  // Written for another boot, or open to other users: nothing is known.
  ASSERT_TRUE(WriteReleasedFile(tree_.Path(ClientTree::kReleasesFile),
                                ReleasedText("another boot", {{kIndex, "eth0", "dhclient", own}})));
  tree_.NewRun();
  EXPECT_EQ(tree_.HoldOf(Eth0()).state, LeaseState::kNotManaged);
  ASSERT_TRUE(WriteReleasedFile(tree_.Path(ClientTree::kReleasesFile),
                                ReleasedText(ReleasesScope(tree_.net().roots), {{kIndex, "eth0", "dhclient", own}})));
  ASSERT_EQ(chmod(tree_.Path(ClientTree::kReleasesFile).c_str(), 0660), 0);
  tree_.NewRun();
  EXPECT_EQ(tree_.HoldOf(Eth0()).state, LeaseState::kNotManaged);
}

}  // namespace
}  // namespace dev::net
