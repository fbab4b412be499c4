// busybox udhcpc as device/net finds it: the lab's daemon by its pid file
// and its command line (fixtures/udhcpc/facts.json), busybox's multi-call
// binary told apart by the name it was called by; a lease that is no more
// than the address the kernel shows; its signals.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "device/core/notice.h"
#include "device/core/utf16.h"
#include "device/net/clients/udhcpc/udhcpc.h"
#include "device/net/lease_requests.h"
#include "tests/net/addresses.h"
#include "tests/net/client_tree.h"

namespace dev::net::udhcpc {
namespace {

using net_test::ClientTree;
using net_test::Fixture;

nlohmann::json Facts() { return net_test::JsonOf(Fixture("udhcpc/facts.json")); }

std::string CommandLine(const std::vector<std::string>& argv) {
  std::string text;
  for (const std::string& a : argv) text += a + '\0';
  return text;
}

// The lab's udhcpc in the tree: busybox installed as Debian installs it
// (udhcpc a link to it), its process with the recorded command line (or
// another), the pid file it keeps.
class UdhcpcTree : public ::testing::Test {
 public:
  UdhcpcTree() {
    tree_.Program("usr/bin/busybox");
    std::filesystem::create_symlink("../bin/busybox", tree_.Path("usr/sbin/udhcpc"));
  }

  void Running(const std::vector<std::string>& argv, bool ours = true, const char* pidFile = "run/udhcpc.eth0.pid") {
    tree_.Process(kPid, "usr/bin/busybox", tree_.Rooted(CommandLine(argv)), ours);
    tree_.Write(pidFile, facts_["pid file"]);
  }
  std::vector<std::string> Recorded() const { return facts_["cmdline"].get<std::vector<std::string>>(); }
  DhcpClient& Udhcpc() { return tree_.Client("udhcpc"); }

  static constexpr pid_t kPid = 9491;  // the pid file's
  const nlohmann::json facts_ = Facts();
  ClientTree tree_;
};

// Its pid file left behind by a daemon that was killed: the hold it gave
// may have changed, though the run folder has not.
TEST_F(UdhcpcTree, ADaemonGoneIsAChangeItsPidFileLeftBehindDoesNotHide) {
  Running(Recorded());
  EXPECT_TRUE(Udhcpc().MayHaveChanged());
  EXPECT_FALSE(Udhcpc().MayHaveChanged());
  std::filesystem::remove_all(tree_.Path("proc/" + std::to_string(kPid)));
  EXPECT_TRUE(Udhcpc().MayHaveChanged());
  EXPECT_FALSE(Udhcpc().MayHaveChanged());
}

TEST_F(UdhcpcTree, FoundByItsPidFileAndCommandLine) {
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    bool ours;
    const char* pidFile;
    LeaseState state;
  };
  const std::vector<std::string> lab = Recorded();
  std::vector<std::string> otherInterface = lab;
  otherInterface[5] = "eth1";
  std::vector<std::string> otherPidFile = lab;
  otherPidFile[3] = "/run/udhcpc.eth1.pid";
  std::vector<std::string> called = lab;
  called.insert(called.begin(), "busybox");
  std::vector<std::string> anotherApplet = lab;
  anotherApplet[0] = "sh";
  const Case cases[] = {
      {"the lab's daemon", lab, true, "run/udhcpc.eth0.pid", LeaseState::kHeld},
      {"called by busybox's own name", called, true, "run/udhcpc.eth0.pid", LeaseState::kHeld},
      {"a pid file of another name its -p names", [&] { auto a = lab; a[3] = "/run/udhcpc-eth0.pid"; return a; }(),
       true, "run/udhcpc-eth0.pid", LeaseState::kHeld},
      {"serving another interface", otherInterface, true, "run/udhcpc.eth0.pid", LeaseState::kNotManaged},
      {"a pid file its own -p does not name (left by an ended daemon)", otherPidFile, true, "run/udhcpc.eth0.pid",
       LeaseState::kNotManaged},
      {"busybox running another program under that number", anotherApplet, true, "run/udhcpc.eth0.pid",
       LeaseState::kNotManaged},
      {"a daemon of another namespace", lab, false, "run/udhcpc.eth0.pid", LeaseState::kNotManaged},
      {"a pid file the run folder does not hold", lab, true, "run/lab/udhcpc.eth0.pid", LeaseState::kNotManaged},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(tree_.Path("proc/" + std::to_string(kPid)));
    std::filesystem::remove_all(tree_.Path("run"));
    tree_.NewRun();
    Running(c.argv, c.ours, c.pidFile);
    const DhcpHold hold = tree_.HoldOf(tree_.Adapter("eth0", 2, {"198.18.0.100"}));
    EXPECT_EQ(hold.state, c.state) << c.what;
    if (hold.state != LeaseState::kNotManaged) {
      EXPECT_EQ(hold.client, &Udhcpc()) << c.what;
    }
  }
}

// udhcpc keeps no record: its lease is the address the kernel shows, and
// nothing else is known. Without an address (released, or still asking)
// it manages the adapter without a lease.
TEST_F(UdhcpcTree, ALeaseIsTheKernelsAddressAndNothingMadeUp) {
  Running(Recorded());
  const auto& kernel = facts_["kernel address"][0];
  const std::string address = kernel["local"].get<std::string>();
  ASSERT_EQ(address, "198.18.0.100");
  net_test::ExpectTheAddressAlone(tree_.HoldOf(tree_.Adapter("eth0", 2, {address.c_str()})), address, "running");
  EXPECT_EQ(tree_.HoldOf(tree_.Adapter("eth0", 2, {})).state, LeaseState::kManagedWithoutLease);
}

// Another user may not read root's udhcpc's program or namespaces: its
// command line, its status's owner and its net/dev tell it for them, and
// the kernel refuses them its signals.
TEST_F(UdhcpcTree, AnotherUserFindsRootsDaemonByWhatAnyUserMayRead) {
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    bool ours;
    bool hidden;  // from this user, as from any user without the right to trace it
    bool anotherUser;
    const char* owner;  // its status's real and effective user; nullptr: the system's
    LeaseState state;
  };
  const std::vector<std::string> lab = Recorded();
  std::vector<std::string> otherPidFile = lab;
  otherPidFile[3] = "/run/udhcpc.eth1.pid";
  std::vector<std::string> called = lab;
  called.insert(called.begin(), "busybox");
  std::vector<std::string> anotherProgram = lab;
  anotherProgram[0] = "sh";
  const Case cases[] = {
      {"the lab's daemon", lab, true, true, true, nullptr, LeaseState::kHeld},
      {"another network namespace's", lab, false, true, true, nullptr, LeaseState::kNotManaged},
      {"another user's", lab, true, true, true, "1000\t1000", LeaseState::kNotManaged},
      {"run as root by another user", lab, true, true, true, "1000\t0", LeaseState::kNotManaged},
      {"a pid file its own -p does not name", otherPidFile, true, true, true, nullptr, LeaseState::kNotManaged},
      {"another program", anotherProgram, true, true, true, nullptr, LeaseState::kNotManaged},
      {"busybox's own name, which cannot be told from another applet", called, true, true, true, nullptr,
       LeaseState::kNotManaged},
      // A user who may look into it is held to root's checks.
      {"looked into: another namespace's", lab, false, false, true, nullptr, LeaseState::kNotManaged},
      {"looked into: the lab's daemon", lab, true, false, true, nullptr, LeaseState::kHeld},
      {"root, who cannot read its program", lab, true, true, false, nullptr, LeaseState::kNotManaged},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(tree_.Path("proc/" + std::to_string(kPid)));
    std::filesystem::remove_all(tree_.Path("run"));
    tree_.NewRun();
    tree_.net().roots.user = tree_.net().roots.systemUser + (c.anotherUser ? 1 : 0);
    Running(c.argv, c.ours);
    if (c.hidden) tree_.HideFromOtherUsers(kPid);
    if (c.owner) tree_.Write("proc/" + std::to_string(kPid) + "/status", std::string("Uid:\t") + c.owner + "\t0\t0\n");
    EXPECT_EQ(tree_.HoldOf(tree_.Adapter("eth0", 2, {"198.18.0.100"})).state, c.state) << c.what;
  }
}

TEST_F(UdhcpcTree, AnotherUsersRenewAndReleaseAreRefusedByTheKernel) {
  Running(Recorded());
  tree_.HideFromOtherUsers(kPid);
  tree_.net().roots.user = tree_.net().roots.systemUser + 1;
  tree_.runner.signalError = EPERM;
  const Adapter eth0 = tree_.Adapter("eth0", 2, {"198.18.0.100"});
  for (const LeaseRequest request : {LeaseRequest::kRenew, LeaseRequest::kRelease}) {
    core::notice::Dismiss();
    EXPECT_EQ(RequestLease(tree_.net(), 2, request, [&](uint32_t) { return std::optional(eth0); }),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(core::ToUtf8(core::notice::Text()), request == LeaseRequest::kRenew
                                                      ? "udhcpc lets only root renew; run Pelmora with sudo"
                                                      : "udhcpc lets only root release; run Pelmora with sudo");
  }
  core::notice::Dismiss();
  using Sent = std::vector<std::pair<pid_t, int>>;
  EXPECT_EQ(tree_.runner.signalled, (Sent{{kPid, SIGUSR1}, {kPid, SIGUSR2}}));
  EXPECT_EQ(tree_.HoldOf(eth0).state, LeaseState::kHeld) << "nothing released, nothing remembered";
}

// A static address beside the lease outlasts its release: the adapter is
// managed without a lease from the release on, in this run and the next,
// until a Renew; the release is seen at once, not waited for.
TEST_F(UdhcpcTree, AReleaseStandsBesideAStaticAddressUntilARenew) {
  std::vector<std::string> argv = Recorded();
  argv.insert(argv.end(), {"-t", "1", "-T", "1"});  // its wait: 1 s
  Running(argv);
  // Its script takes the lease's address away on SIGUSR2, and sets it
  // again once SIGUSR1 has got the lease back.
  bool removes = true;
  const auto adapterNow = [&](uint32_t) {
    const auto& sent = tree_.runner.signalled;
    return std::optional(removes && !sent.empty() && sent.back().second == SIGUSR2
                             ? tree_.Adapter("eth0", 2, {"198.18.0.7"})
                             : tree_.Adapter("eth0", 2, {"198.18.0.7", "198.18.0.100"}));
  };
  const auto hold = [&] { return tree_.HoldOf(*adapterNow(2)).state; };
  ASSERT_EQ(hold(), LeaseState::kHeld);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(RequestLease(tree_.net(), 2, LeaseRequest::kRelease, adapterNow), static_cast<DWORD>(NO_ERROR));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "the release was not seen";
  EXPECT_EQ(core::ToUtf8(core::notice::Text()), "");
  EXPECT_EQ(hold(), LeaseState::kManagedWithoutLease);
  tree_.NewRun();
  EXPECT_EQ(hold(), LeaseState::kManagedWithoutLease) << "remembered";
  EXPECT_EQ(RequestLease(tree_.net(), 2, LeaseRequest::kRenew, adapterNow), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(hold(), LeaseState::kHeld);
  tree_.NewRun();
  EXPECT_EQ(hold(), LeaseState::kHeld) << "the renewal ended the release";
  // A script that leaves the address: the release is told as not seen.
  removes = false;
  EXPECT_EQ(RequestLease(tree_.net(), 2, LeaseRequest::kRelease, adapterNow), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_EQ(core::ToUtf8(core::notice::Text()), "udhcpc still holds the lease after 1 s; use its own tools");
  core::notice::Dismiss();
  using Sent = std::vector<std::pair<pid_t, int>>;
  EXPECT_EQ(tree_.runner.signalled, (Sent{{kPid, SIGUSR2}, {kPid, SIGUSR1}, {kPid, SIGUSR2}}));
}

// The wait for a request is the daemon's own time for a lease, as its
// command line sets it.
TEST_F(UdhcpcTree, TheWaitIsTheTimeItsDaemonAsksFor) {
  std::vector<std::string> argv = Recorded();
  argv.insert(argv.end(), {"-t", "2", "-T5"});
  Running(argv);
  EXPECT_EQ(Udhcpc().TimeLimitOn(tree_.Adapter("eth0", 2, {"198.18.0.100"})), std::chrono::seconds(10));
  EXPECT_EQ(Udhcpc().TimeLimitOn(tree_.Adapter("eth1", 3, {})), std::chrono::seconds(9)) << "none serves it";
}

// SIGUSR1 renews, and after SIGUSR2 (a release that tells the server, the
// daemon running on) gets a lease again, as the lab's udhcpc did.
TEST_F(UdhcpcTree, RenewAndReleaseAreItsSignals) {
  Running(Recorded());
  const Adapter eth0 = tree_.Adapter("eth0", 2, {"198.18.0.100"});
  const Adapter released = tree_.Adapter("eth0", 2, {});
  std::optional<Command> again;
  EXPECT_EQ(Udhcpc().Renew(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kAsked);
  EXPECT_EQ(Udhcpc().Release(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kAsked);
  EXPECT_FALSE(again) << "it runs on: nothing to start again";
  EXPECT_EQ(Udhcpc().Renew(released, tree_.HoldOf(released), again, ClientTree::Later()), RequestResult::kAsked);
  using Sent = std::vector<std::pair<pid_t, int>>;
  EXPECT_EQ(tree_.runner.signalled, (Sent{{kPid, SIGUSR1}, {kPid, SIGUSR2}, {kPid, SIGUSR1}}));
  EXPECT_TRUE(tree_.runner.asked.empty());
  // None serves eth1: nothing is signalled.
  const Adapter eth1 = tree_.Adapter("eth1", 3, {"198.18.1.100"});
  EXPECT_EQ(Udhcpc().Renew(eth1, {}, again, ClientTree::Later()), RequestResult::kNotSupported);
  EXPECT_EQ(tree_.runner.signalled.size(), 3u);
}

// The kernel decides who may signal the daemon: its refusal is told as
// one, any other failure as a failure, with the kernel's words.
TEST_F(UdhcpcTree, ASignalTheKernelRefusesIsARefusal) {
  Running(Recorded());
  const Adapter eth0 = tree_.Adapter("eth0", 2, {"198.18.0.100"});
  std::optional<Command> again;
  tree_.runner.signalError = EPERM;
  const RequestResult refused = Udhcpc().Release(eth0, tree_.HoldOf(eth0), again, ClientTree::Later());
  EXPECT_EQ(refused.kind, RequestResult::kRefused);
  EXPECT_EQ(refused.words, "EPERM (Operation not permitted)");
  tree_.runner.signalError = ESRCH;
  EXPECT_EQ(Udhcpc().Renew(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()).kind, RequestResult::kFailed);
  EXPECT_EQ(tree_.runner.signalled.size(), 2u);
}

// udhcpc tells its script the lease time (fixtures/udhcpc/infinite-*:
// infinite from dnsmasq and Kea, dhcpd's seconds left to 2038) and writes
// it nowhere: whatever the server gave, the lease is one of no known
// length, with no time made up.
TEST_F(UdhcpcTree, ALeaseOfAnyLengthIsOneOfNoKnownLength) {
  Running(Recorded());
  for (const std::string server : {"dnsmasq", "kea", "dhcpd"}) {
    std::ostringstream events;
    events << std::ifstream(Fixture("udhcpc/infinite-" + server)).rdbuf();
    const std::string told = events.str();
    const size_t ip = told.rfind("\nip=") + 4;
    ASSERT_NE(told.find("\nlease="), std::string::npos) << server << ": the script was told the lease time";
    const std::string address = told.substr(ip, told.find('\n', ip) - ip);
    net_test::ExpectTheAddressAlone(tree_.HoldOf(tree_.Adapter("eth0", 2, {address.c_str()})), address, server);
  }
}

TEST(UdhcpcArguments, ReadAsBusyboxReadsThem) {
  struct Case {
    const char* what;
    Command argv;
    const char* interface;
    const char* pidFile;  // nullptr: none
  };
  const Case cases[] = {
      {"Debian's ifupdown", {"udhcpc", "-n", "-p", "/run/udhcpc.eth0.pid", "-i", "eth0"}, "eth0",
       "/run/udhcpc.eth0.pid"},
      {"values attached", {"udhcpc", "-iwlan0", "-p/run/w.pid"}, "wlan0", "/run/w.pid"},
      {"a cluster ended by the option of a value", {"udhcpc", "-fnqi", "eth2"}, "eth2", nullptr},
      {"long options", {"udhcpc", "--interface=eth3", "--pidfile", "/run/u.pid"}, "eth3", "/run/u.pid"},
      {"a value that reads as an option", {"udhcpc", "-s", "-i", "-p", "x"}, "eth0", "x"},
      {"-x and -O take values", {"udhcpc", "-x", "-i", "-O", "-i", "-i", "eth4"}, "eth4", nullptr},
      {"-a's value is attached only", {"udhcpc", "-a", "-i", "eth5", "-a100"}, "eth5", nullptr},
      {"nothing after --", {"udhcpc", "--", "-i", "eth6"}, "eth0", nullptr},
      {"no -i: busybox's default", {"udhcpc", "-b"}, "eth0", nullptr},
  };
  for (const Case& c : cases) {
    const Arguments a = ReadArguments(c.argv, 1);
    EXPECT_EQ(a.interface, c.interface) << c.what;
    EXPECT_EQ(a.pidFile, c.pidFile ? std::optional<std::string>(c.pidFile) : std::nullopt) << c.what;
  }
}

// Its discovers (-t) and the seconds after each (-T) give its time for a
// lease, within the longest wait.
TEST(UdhcpcArguments, ItsTimeForALeaseIsItsDiscoversTimesTheirPause) {
  struct Case {
    const char* what;
    Command argv;
    int seconds;
  };
  const Case cases[] = {
      {"its defaults", {"udhcpc", "-i", "eth0"}, 9},
      {"short options", {"udhcpc", "-t", "5", "-T", "2"}, 10},
      {"attached and clustered", {"udhcpc", "-nt4", "-fT1"}, 4},
      {"long options", {"udhcpc", "--retries=2", "--timeout", "7"}, 14},
      {"one discover", {"udhcpc", "-t", "1"}, 3},
      {"no pause: a second at least", {"udhcpc", "-T", "0"}, 1},
      {"no discover: a second at least", {"udhcpc", "-t", "0"}, 1},
      {"more than the longest wait", {"udhcpc", "-t", "30", "-T", "5"}, 60},
      {"counts past any product", {"udhcpc", "-t", "9223372036854775807", "-T", "9223372036854775807"}, 60},
      {"a count busybox would not take", {"udhcpc", "-t", "x", "-T", "-4"}, 9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadArguments(c.argv, 1).TimeLimit(), std::chrono::seconds(c.seconds)) << c.what;
}

}  // namespace
}  // namespace dev::net::udhcpc
