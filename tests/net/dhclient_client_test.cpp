// dhclient as device/net finds it: the leases file the real client wrote in
// a lab, in the system's folders or wherever the running client's -lf
// names it; the running client by proc (its program, command line and
// namespaces) and by its packet socket; its requests as the real dhclient
// ended them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "device/core/wait.h"
#include "tests/net/addresses.h"
#include "tests/net/client_tree.h"

namespace dev::net::dhclient {
namespace {

using net_test::A;
using net_test::ClientTree;
using net_test::Recorded;

// Builds a ClientTree of recorded files for each case, adds a running dhclient to its proc where
// one is wanted, and checks the hold an adapter gets and the commands that requests hand to the
// runner. RunningClient sets up the program, the process and the packet table together, since the
// client is matched by all of them. The tree has to be complete before HoldOf is called, and the
// hold it gives goes into Renew or Release. The `again` command is carried from one request to the
// next.
constexpr pid_t kPid = 4242;
constexpr int64_t kExpires = 1797669639;  // the recorded expire 2026/12/19 08:40:39
constexpr const char* kAddress = "198.18.0.108";

// Binary mode and stream iterators keep the bytes as they are, among them the NULs that part the
// arguments of a proc command line. A recording that cannot be opened gives an empty string here,
// not a failed test.
std::string RecordedText(const std::string& name) {
  std::ifstream in(Recorded(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lab's dhclient, as proc shows it in the tree: its paths moved into
// the tree, and the lease file it names, if given, moved elsewhere.
void RunningClient(ClientTree& tree, const std::string& leaseFileInTree = "", const std::string& moreArguments = "",
                   bool ours = true) {
  // The paths are moved into the tree first: the search below looks for the lease file by its path
  // in the tree, and if it were not found, replace would throw for a position past the end.
  std::string cmdline = tree.Rooted(RecordedText("dhclient/cmdline"));
  if (!leaseFileInTree.empty()) {
    const std::string from = tree.Path("var/lib/dhcp/dhclient.eth0.leases");
    cmdline.replace(cmdline.find(from), from.size(), tree.Path(leaseFileInTree));
  }
  // Added as raw bytes behind the last argument, so the caller's text has to bring its own closing
  // NUL, as "eth1\0" does.
  cmdline += moreArguments;
  tree.Program("usr/sbin/dhclient");
  tree.Process(kPid, "usr/sbin/dhclient", cmdline, ours);
  tree.Place("dhclient/proc-net-packet", "proc/net/packet");
}

// Without a running client a lease counts only by its place, its file name and an address the
// adapter still holds. With one, the client's own lease file counts wherever it lies, and a client
// with no lease yet still makes the adapter managed.
TEST(DhclientLeases, WhereTheLeaseIsAndWhetherAClientServesTheAdapter) {
  struct Case {
    const char* what;
    const char* leaseFile;  // in the tree
    bool running;
    const char* runningNames;  // the running client's lease file, in the tree
    uint32_t index;
    const char* address;
    LeaseState state;
  };
  // The last two rows differ only in the adapter's index: 2 has a packet socket in the recorded
  // table and 3 has none, so the same process serves the first adapter and not the second.
  const Case cases[] = {
      {"the lab's leases file", "var/lib/dhcp/dhclient.eth0.leases", false, "", 2, kAddress, LeaseState::kHeld},
      {"in the other system folder", "var/lib/dhclient/dhclient-7f2a-eth0.lease", false, "", 2, kAddress,
       LeaseState::kHeld},
      {"a file the system folder holds, not dhclient's by name", "var/lib/dhcp/eth0.leases", false, "", 2, kAddress,
       LeaseState::kNotManaged},
      {"a lease left for an address the adapter lost", "var/lib/dhcp/dhclient.eth0.leases", false, "", 2,
       "198.18.0.7", LeaseState::kNotManaged},
      {"the running client's file wherever it names it", "run/lab/eth0.leases", true, "run/lab/eth0.leases", 2,
       kAddress, LeaseState::kHeld},
      {"a running client still asking", "", true, "run/lab/eth0.leases", 2, kAddress,
       LeaseState::kManagedWithoutLease},
      {"a running client without a packet socket on the adapter", "", true, "run/lab/eth0.leases", 3, kAddress,
       LeaseState::kNotManaged},
  };
  for (const Case& c : cases) {
    ClientTree tree;
    // An empty name places no leases file at all, which is how a client still asking is shown.
    if (*c.leaseFile) tree.Place("dhclient/dhclient.eth0.leases", c.leaseFile);
    if (c.running) RunningClient(tree, c.runningNames);
    // The adapter is called eth0 in every row, so only the index can tell the two last rows apart.
    const DhcpHold hold = tree.HoldOf(tree.Adapter("eth0", c.index, {c.address}));
    EXPECT_EQ(hold.state, c.state) << c.what;
    if (hold.state != LeaseState::kHeld) continue;
    EXPECT_EQ(hold.client, &tree.Client("dhclient")) << c.what;
    EXPECT_EQ(hold.lease.server, A("198.18.0.1")) << c.what;
    EXPECT_EQ(hold.lease.wins, (std::vector<uint32_t>{A("198.18.0.4"), A("198.18.0.5")})) << c.what;
    EXPECT_EQ(hold.lease.expires, kExpires) << c.what;
    // The start is worked out from the end: 1797669639 less the lease time of 3600 seconds is
    // 1797666039.
    EXPECT_EQ(hold.lease.obtained, kExpires - 3600) << c.what;
  }
}

// The leases file the client names is never placed, so a client that counted would give
// kManagedWithoutLease, as in the table above. kNotManaged therefore shows that the process itself
// was passed over.
TEST(DhclientLeases, OnlyAClientOfOurNamespacesSeenByTheSystemsUserCounts) {
  {
    ClientTree tree;
    RunningClient(tree, "run/lab/eth0.leases", "", false);
    EXPECT_EQ(tree.HoldOf(tree.Adapter("eth0", 2, {kAddress})).state, LeaseState::kNotManaged)
        << "a dhclient of another namespace serves an eth0 of its own";
  }
  ClientTree tree;
  RunningClient(tree, "run/lab/eth0.leases");
  // Only the user in the roots changes; the process stays one of our namespaces, so the user alone
  // decides this result.
  tree.net().roots.user = tree.net().roots.systemUser + 1;
  EXPECT_EQ(tree.HoldOf(tree.Adapter("eth0", 2, {kAddress})).state, LeaseState::kNotManaged)
      << "another user cannot tell a client's namespaces";
}

// A tree with the lab's lease in the system folder and a runner that gives the recorded answers.
// No client runs until a test calls RunningClient, so each test chooses whether there is one to
// ask.
class DhclientTree : public ::testing::Test {
 protected:
  DhclientTree() {
    tree_.Program("usr/bin/true");
    tree_.Place("dhclient/dhclient.eth0.leases", "var/lib/dhcp/dhclient.eth0.leases");
    tree_.AnswerAsRecorded("dhclient");
  }
  DhcpClient& Dhclient() { return tree_.Client("dhclient"); }

  ClientTree tree_;
  // Made from tree_, so it has to stay declared after it: members are initialized in the order of
  // their declaration.
  const Adapter eth0_ = tree_.Adapter("eth0", 2, {kAddress});
};

// One `again` goes through all three requests. By the last one the process is gone from proc and
// the hold has no lease, so the command line to start has to come from what the release left
// there.
TEST_F(DhclientTree, RenewStopsTheClientQuietlyAndStartsItAgainReleaseThenRenewAsStarted) {
  RunningClient(tree_);
  std::optional<Command> again;
  EXPECT_EQ(Dhclient().Renew(eth0_, tree_.HoldOf(eth0_), again, ClientTree::Later()), RequestResult::kAsked);
  EXPECT_EQ(Dhclient().Release(eth0_, tree_.HoldOf(eth0_), again, ClientTree::Later()), RequestResult::kAsked);
  // The released client has ended.
  std::filesystem::remove_all(tree_.Path("proc/" + std::to_string(kPid)));
  EXPECT_EQ(Dhclient().Renew(eth0_, DhcpHold::WithoutLease(Dhclient()), again, ClientTree::Later()),
            RequestResult::kAsked);
  // The whole list is compared, so a command too many, one missing or two swapped fail alike.
  std::vector<Command> asked;
  for (const auto& r : net_test::RecordedCommands("dhclient")) asked.push_back(r.argv);
  EXPECT_EQ(tree_.runner.asked, asked) << "every command in the lab's order";
}

TEST_F(DhclientTree, ARenewStopsAtAFailedStop) {
  RunningClient(tree_);
  // Every command exits with 1, so the stop, which comes first, is already the one that fails.
  tree_.runner.answer = [](const Command&) { return core::ChildOutcome{core::ChildOutcome::End::kExited, 1, {}}; };
  std::optional<Command> again;
  EXPECT_EQ(Dhclient().Renew(eth0_, tree_.HoldOf(eth0_), again, ClientTree::Later()), RequestResult::kFailed);
  // An assertion that ends the test, since the next line reads the first command and there might
  // be none.
  ASSERT_EQ(tree_.runner.asked.size(), 1u) << "no second client started beside the first";
  EXPECT_EQ(tree_.runner.asked[0][1], "-x");
}

// Esc while its renewal runs: the quiet stop is waited for to its end
// (a client stopped and not started again would serve the adapter no
// more), and only the start again may be left running.
int g_esc[2] = {-1, -1};

// The stop and the start run as real child processes here, because only RunCommand's own handling
// of the stop keys can show which of the two Esc cuts short.
TEST_F(DhclientTree, ARenewsStopIsWaitedForWhateverTheUserTypes) {
  RunningClient(tree_);
  ASSERT_EQ(pipe(g_esc), 0);
  // Esc is typed before the renewal begins, so it is already waiting when the stop runs. A stop
  // that heeded the keys would end as kStopped instead of kExited.
  ASSERT_EQ(write(g_esc[1], "\x1b", 1), 1);
  // The lambdas capture nothing and reach the pipe through the global. The first gives the
  // descriptor to watch, the second takes one byte from it and says whether it was Esc.
  core::SetStopKeys([] { return g_esc[0]; },
                    [] {
                      char key = 0;
                      return read(g_esc[0], &key, 1) == 1 && key == '\x1b';
                    });
  std::vector<core::ChildOutcome::End> ends;
  tree_.runner.answer = [&](const Command&) {
    // The 0.2 seconds give a waiting key time to be noticed, and the limit of 10 seconds is far
    // enough off not to end the sleep itself.
    ends.push_back(RunCommand({"/bin/sleep", "0.2"}, std::chrono::seconds(10)).end);
    return core::ChildOutcome{ends.back(), ends.back() == core::ChildOutcome::End::kExited ? 0 : -1, {}};
  };
  std::optional<Command> again;
  const RequestResult renewed = Dhclient().Renew(eth0_, tree_.HoldOf(eth0_), again, ClientTree::Later());
  // The keys are taken back before the pipe is closed, so no later command watches a closed
  // descriptor.
  core::SetStopKeys(nullptr, nullptr);
  for (int fd : g_esc) close(fd);
  EXPECT_EQ(renewed, RequestResult::kStopped);
  ASSERT_EQ(tree_.runner.asked.size(), 2u);
  EXPECT_EQ(tree_.runner.asked[0][1], "-x");
  EXPECT_EQ(ends, (std::vector<core::ChildOutcome::End>{core::ChildOutcome::End::kExited,
                                                        core::ChildOutcome::End::kStopped}));
}

// dhclient's rule: only root runs it. Another user's request is refused as
// it stands, and nothing is run.
TEST_F(DhclientTree, AnotherUserIsRefusedAndNothingIsRun) {
  RunningClient(tree_);
  tree_.net().roots.user = tree_.net().roots.systemUser + 1;
  std::optional<Command> again;
  EXPECT_EQ(Dhclient().Renew(eth0_, tree_.HoldOf(eth0_), again, ClientTree::Later()), RequestResult::kRefused);
  EXPECT_EQ(Dhclient().Release(eth0_, tree_.HoldOf(eth0_), again, ClientTree::Later()), RequestResult::kRefused);
  EXPECT_TRUE(tree_.runner.asked.empty());
  EXPECT_EQ(tree_.HoldOf(eth0_).state, LeaseState::kHeld) << "its lease still shows, from the system's folder";
}

// A release has to be refused without running a command in both cases, and without leaving
// anything in `again`.
TEST(DhclientRequests, NoneWithoutAClientOfTheAdapterAlone) {
  struct Case {
    const char* what;
    bool running;
    bool servesEth1Too;
  };
  const Case cases[] = {
      {"no client runs", false, false},
      {"the client serves another interface too: its release would end both", true, true},
  };
  for (const Case& c : cases) {
    ClientTree tree;
    tree.Place("dhclient/dhclient.eth0.leases", "var/lib/dhcp/dhclient.eth0.leases");
    // The length 5 keeps the closing NUL, which a string made from the literal alone would lose.
    // The command line then names eth0 and eth1 as two arguments.
    if (c.running) RunningClient(tree, "", c.servesEth1Too ? std::string("eth1\0", 5) : "");
    const Adapter eth0 = tree.Adapter("eth0", 2, {kAddress});
    DhcpClient& dhclient = tree.Client("dhclient");
    std::optional<Command> again;
    EXPECT_EQ(dhclient.Release(eth0, tree.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kNotSupported)
        << c.what;
    EXPECT_FALSE(again) << c.what;
    // Renew is checked only where no client runs; for the client of two interfaces the table
    // settles the release alone.
    if (!c.running) {
      EXPECT_EQ(dhclient.Renew(eth0, tree.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kNotSupported)
          << "nothing to start again: " << c.what;
    }
    EXPECT_TRUE(tree.runner.asked.empty()) << c.what;
  }
}

}  // namespace
}  // namespace dev::net::dhclient
