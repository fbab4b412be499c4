// dhcpcd as device/net finds it: its daemons by their sockets, its lease
// files as the real daemon wrote them, the lease as the daemon tells any
// user on its socket, and its requests, to a daemon of the interface's own
// by dhcpcd's command line and to a manager on its control socket.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "device/net/clients/dhcpcd/dhcpcd.h"
#include "tests/net/addresses.h"
#include "tests/net/client_tree.h"
#include "tests/net/fake_dhcpcd_socket.h"
#include "platform/iphelper.h"

namespace dev::net::dhcpcd {
namespace {

using net_test::A;
using net_test::ClientTree;
using net_test::FakeDhcpcdSocket;
using net_test::Recorded;

// Checks three steps that build on each other: DaemonFor picks a daemon from socket names, HoldOf
// joins that with the lease file or the daemon's reply on its unprivileged socket, and Renew and
// Release then choose how to ask. A daemon of the interface's own is asked through the runner, a
// manager through its control socket, and the tests check that the other way stays unused. Sockets
// and lease files have to be in the tree before HoldOf is called. Recordings are read as raw
// bytes, since the socket replies are binary.
std::string RecordedBytes(const std::string& name) {
  std::ifstream in(Recorded(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder's entries as a watched folder sees them: name, kind, owner.
using Listing = std::unordered_map<std::string, FolderEntry>;
// Each recorded entry is an array of name, file type and owner, in that order. Text that is not
// JSON, such as the empty string of a missing recording, makes parse throw and fails the test.
Listing RecordedListing(const std::string& name) {
  Listing entries;
  for (const auto& e : nlohmann::json::parse(RecordedBytes(name)))
    entries[e[0].get<std::string>()] = FolderEntry{e[1].get<mode_t>(), e[2].get<uid_t>(), {}};
  return entries;
}
// A listing made by hand, each entry a socket of user 0 unless told otherwise, so that a row can
// change one thing and leave the rest valid.
Listing Sockets(std::initializer_list<const char*> names, uid_t owner = 0) {
  Listing entries;
  for (const char* n : names) entries[n] = FolderEntry{S_IFSOCK, owner, {}};
  return entries;
}

// What counts is the control socket: it has to be a socket, be owned by the system's user and be
// named for this interface or for a manager. The unprivileged socket only adds where to ask for
// the lease, and alone proves nothing.
TEST(DhcpcdDaemons, FoundByTheSocketsOfTheSystemsUser) {
  struct Case {
    const char* what;
    Listing sockets;
    std::optional<Daemon> daemon;
  };
  // The name and owner stay right and only the type is changed, so this row fails on the type
  // alone.
  Listing notASocket = Sockets({"eth0.sock"});
  notASocket["eth0.sock"].type = S_IFREG;
  // A Daemon holds whether it is a manager, its unprivileged socket if there is one, and the
  // family arguments read from the name: eth0-4.sock gives -4, eth0.sock gives none. A manager
  // gets none either, even the lab's, which was started with -4.
  const Case cases[] = {
      {"the lab's daemon of eth0 (dhcpcd -4 eth0)", RecordedListing("dhcpcd/run-dhcpcd.json"),
       Daemon{false, "eth0-4.unpriv.sock", {"-4"}}},
      {"the lab's manager (dhcpcd -4 -M)", RecordedListing("dhcpcd-manager/run-dhcpcd.json"),
       Daemon{true, "unpriv.sock", {}}},
      {"the lab's daemon once released", RecordedListing("dhcpcd/run-dhcpcd-released.json"), std::nullopt},
      {"a daemon for both families", Sockets({"eth0.sock", "eth0.unpriv.sock"}), Daemon{false, "eth0.unpriv.sock", {}}},
      {"one without its unprivileged socket", Sockets({"eth0-4.sock"}), Daemon{false, std::nullopt, {"-4"}}},
      {"the interface's own before a manager", Sockets({"sock", "unpriv.sock", "eth0-4.sock"}),
       Daemon{false, std::nullopt, {"-4"}}},
      {"another interface's daemon", Sockets({"eth1-4.sock", "eth1-4.unpriv.sock"}), std::nullopt},
      {"an unprivileged socket alone", Sockets({"eth0.unpriv.sock"}), std::nullopt},
      {"a user's socket posing as the daemon's", Sockets({"eth0.sock"}, 1000), std::nullopt},
      {"a file in the socket's place", notASocket, std::nullopt},
  };
  // The last argument is the user whose sockets count, 0 here, which is why the socket owned by
  // 1000 finds no daemon.
  for (const Case& c : cases) EXPECT_EQ(DaemonFor("eth0", c.sockets, 0), c.daemon) << c.what;
}

// A tree with dhcpcd's program and the lab's recorded answers, but no daemon yet: a test calls
// Daemon() for one of eth0's own, and the derived fixture sets up a manager instead.
class DhcpcdTree : public ::testing::Test {
 protected:
  // Given to the placed lease file as its time, which the tests expect back as the moment the
  // lease was obtained.
  static constexpr int64_t kWritten = 1797600000;  // when the lease file was written

  DhcpcdTree() {
    tree_.Program("usr/sbin/dhcpcd");
    tree_.AnswerAsRecorded("dhcpcd");
  }
  // The lab's daemon of eth0: its lease file and its sockets.
  void Daemon() {
    // The lease file and both sockets belong together: without the control socket there would be
    // no daemon to ask, only a lease left behind.
    tree_.Place("dhcpcd/eth0.lease", "var/lib/dhcpcd/eth0.lease", kWritten);
    tree_.Socket("run/dhcpcd/eth0-4.sock");
    tree_.Socket("run/dhcpcd/eth0-4.unpriv.sock");
  }
  DhcpClient& Dhcpcd() { return tree_.Client("dhcpcd"); }
  // Whether Pelmora runs as another user than the system's.
  void AsAnotherUser(bool another) {
    // Changes only the user the tree reports; the test process keeps its own rights. Tests that
    // need real file permissions to bite use ClientTree::AsAnotherUser instead.
    tree_.net().roots.user = tree_.net().roots.systemUser + (another ? 1 : 0);
  }

  ClientTree tree_;
};

TEST_F(DhcpcdTree, TheLeaseFileForAnAddressTheAdapterHolds) {
  Daemon();
  const DhcpHold hold = tree_.HoldOf(tree_.Adapter("eth0", 2, {"198.18.0.130"}));
  ASSERT_EQ(hold.state, LeaseState::kHeld);
  EXPECT_EQ(hold.client, &Dhcpcd());
  EXPECT_EQ(hold.lease.address, A("198.18.0.130"));
  EXPECT_EQ(hold.lease.server, A("198.18.0.1"));
  EXPECT_EQ(hold.lease.wins, (std::vector<uint32_t>{A("198.18.0.4"), A("198.18.0.5")}));
  EXPECT_EQ(hold.lease.obtained, kWritten);
  // The end is counted from the file's time: 1797600000 and the lease's 3600 seconds make
  // 1797603600.
  EXPECT_EQ(hold.lease.expires, kWritten + 3600);
}

// With a daemon or manager present, the adapter is managed even when no lease fits its address.
// With none, a lease file for an address still held is enough for kHeld, and anything less is
// kNotManaged.
TEST(DhcpcdLeases, WhatTheFilesAndSocketsSayOfEachAdapter) {
  constexpr int64_t kWritten = 1797600000;
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> files;  // recorded, placed at
    std::vector<const char*> sockets;
    const char* adapter;
    unsigned type;
    const char* address;
    LeaseState state;
  };
  // The wireless rows turn on the file's name. A link's name and a hyphen may be followed by the
  // network's name, spaces included, but only for a wireless type. wlan10's file begins with the
  // letters wlan1 too, so the match has to reach the hyphen.
  const Case cases[] = {
      {"a daemon whose lease is for another address", {{"dhcpcd/eth0.lease", "var/lib/dhcpcd/eth0.lease"}},
       {"run/dhcpcd/eth0-4.sock"}, "eth0", MIB_IF_TYPE_ETHERNET, "198.18.0.7", LeaseState::kManagedWithoutLease},
      {"a daemon still asking", {}, {"run/dhcpcd/eth0-4.sock"}, "eth0", MIB_IF_TYPE_ETHERNET, "198.18.0.130",
       LeaseState::kManagedWithoutLease},
      {"a manager", {}, {"run/dhcpcd/sock"}, "eth0", MIB_IF_TYPE_ETHERNET, "198.18.0.130",
       LeaseState::kManagedWithoutLease},
      {"a lease file left by a daemon that ended", {{"dhcpcd/eth0.lease", "var/lib/dhcpcd/eth0.lease"}}, {}, "eth0",
       MIB_IF_TYPE_ETHERNET, "198.18.0.130", LeaseState::kHeld},
      {"nothing of dhcpcd's", {}, {}, "eth0", MIB_IF_TYPE_ETHERNET, "198.18.0.130", LeaseState::kNotManaged},
      {"another interface's lease", {{"dhcpcd/eth0.lease", "var/lib/dhcpcd/eth1.lease"}}, {}, "eth0",
       MIB_IF_TYPE_ETHERNET, "198.18.0.130", LeaseState::kNotManaged},
      {"a wireless link's lease, named after its network", {{"dhcpcd/eth0.lease", "var/lib/dhcpcd/wlan0-Oribel Guest.lease"}},
       {}, "wlan0", IF_TYPE_IEEE80211, "198.18.0.130", LeaseState::kHeld},
      {"such a name on a wired link", {{"dhcpcd/eth0.lease", "var/lib/dhcpcd/wlan0-Oribel Guest.lease"}}, {}, "wlan0",
       MIB_IF_TYPE_ETHERNET, "198.18.0.130", LeaseState::kNotManaged},
      {"another wireless link's", {{"dhcpcd/eth0.lease", "var/lib/dhcpcd/wlan10-Oribel.lease"}}, {}, "wlan1",
       IF_TYPE_IEEE80211, "198.18.0.130", LeaseState::kNotManaged},
  };
  for (const Case& c : cases) {
    ClientTree tree;
    tree.Program("usr/sbin/dhcpcd");
    for (const auto& [recorded, at] : c.files) tree.Place(recorded, at, kWritten);
    for (const char* at : c.sockets) tree.Socket(at);
    // The index is 2 in every row, so name, type and address decide.
    const DhcpHold hold = tree.HoldOf(tree.Adapter(c.adapter, 2, {c.address}, c.type));
    EXPECT_EQ(hold.state, c.state) << c.what;
    if (hold.state == LeaseState::kHeld) {
      EXPECT_EQ(hold.lease.server, A("198.18.0.1")) << c.what;
    }
  }
}

// The lease file cannot be read here, so server and WINS servers can come only from the daemon's
// reply. The third row has the same sockets and file as the second; its reply alone turns kHeld
// into kManagedWithoutLease.
TEST(DhcpcdLeases, AnyUserIsToldTheLeaseByTheDaemon) {
  constexpr int64_t kWritten = 1797600000;
  struct Case {
    const char* what;
    const char* socket;
    const char* reply;
    LeaseState state;
  };
  const Case cases[] = {
      {"a daemon of the interface's own", "run/dhcpcd/eth0-4.unpriv.sock", "dhcpcd/unpriv-dump.bin", LeaseState::kHeld},
      {"a manager", "run/dhcpcd/unpriv.sock", "dhcpcd-manager/unpriv-dump.bin", LeaseState::kHeld},
      {"a manager that has released it", "run/dhcpcd/unpriv.sock", "dhcpcd-manager/unpriv-dump-released.bin",
       LeaseState::kManagedWithoutLease},
  };
  for (const Case& c : cases) {
    ClientTree tree;
    tree.OpenToAnyUser();
    // The slash matters: eth0-4.unpriv.sock ends in "unpriv.sock" too, but with a dot before it.
    const bool manager = std::string_view(c.socket).ends_with("/unpriv.sock");
    tree.Place(manager ? "dhcpcd-manager/eth0.lease" : "dhcpcd/eth0.lease", "var/lib/dhcpcd/eth0.lease", kWritten);
    // Root's alone, as dhcpcd keeps it.
    ASSERT_EQ(chmod(tree.Path("var/lib/dhcpcd/eth0.lease").c_str(), 0), 0);
    // This socket only shows that a daemon is there. The one that answers is the fake made next,
    // on the unprivileged path.
    tree.Socket(manager ? "run/dhcpcd/sock" : "run/dhcpcd/eth0-4.sock");
    const FakeDhcpcdSocket daemon(tree.Path(c.socket), RecordedBytes(c.reply));
    // The two recordings hold leases for different addresses, and the adapter has to hold the
    // right one for its lease to count.
    const char* address = manager ? "198.18.0.132" : "198.18.0.130";
    DhcpHold hold;
    // Only the lookup runs as the other user, and the hold is handed out through the captured
    // variable, so the checks below run with the test's own rights again.
    ClientTree::AsAnotherUser([&] { hold = tree.HoldOf(tree.Adapter("eth0", 2, {address})); });
    EXPECT_EQ(hold.state, c.state) << c.what;
    // Exactly one request is expected, with the same words for an own daemon and a manager, even
    // when the manager's answer is that it holds no lease.
    EXPECT_EQ(daemon.Requests(), (std::vector<std::vector<std::string>>{{"dhcpcd", "-4", "-U", "eth0"}})) << c.what;
    if (hold.state == LeaseState::kHeld) {
      EXPECT_EQ(hold.lease.server, A("198.18.0.1")) << c.what;
      EXPECT_EQ(hold.lease.wins, (std::vector<uint32_t>{A("198.18.0.4"), A("198.18.0.5")})) << c.what;
      // Reading a file's time needs no right to the file itself, only to the folders above it, so
      // mode 0 does not hide it.
      EXPECT_EQ(hold.lease.obtained, kWritten) << "the lease file's time, which any user may see";
      EXPECT_EQ(hold.lease.expires, kWritten + 3600) << c.what;
    }
  }
}

// Follows one daemon from refusal through renewal and release to its restart. The order of the
// calls matters: the same -k command is sent three times and is refused, accepted and then
// answered with "dhcpcd not running", as the recorded answers come.
TEST_F(DhcpcdTree, ADaemonOfTheInterfacesOwnIsAskedByDhcpcdsCommandLine) {
  Daemon();
  const Adapter eth0 = tree_.Adapter("eth0", 2, {"198.18.0.130"});
  std::optional<Command> again;
  // Another user is asked for too, and dhcpcd refuses: its command line
  // cannot signal root's daemon.
  AsAnotherUser(true);
  RequestResult refused = Dhcpcd().Renew(eth0, tree_.HoldOf(eth0), again, ClientTree::Later());
  EXPECT_EQ(refused, RequestResult::kRefused);
  EXPECT_EQ(refused.words, "sending signal USR1 to pid 8859; kill: Operation not permitted");
  EXPECT_EQ(Dhcpcd().Release(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kRefused);
  AsAnotherUser(false);
  EXPECT_EQ(Dhcpcd().Renew(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kAsked);
  EXPECT_EQ(Dhcpcd().Release(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kAsked);
  ASSERT_TRUE(again);
  // The kept command names the program by its path inside the tree, so it is turned back into the
  // system's path before it is compared.
  EXPECT_EQ(tree_.AsOnSystem((*again)[0]), "/usr/sbin/dhcpcd");
  // The released daemon has ended, its sockets left behind: dhcpcd's
  // command line finds no daemon to ask.
  const RequestResult none = Dhcpcd().Release(eth0, tree_.HoldOf(eth0), again, ClientTree::Later());
  EXPECT_EQ(none, RequestResult::kFailed);
  EXPECT_EQ(none.words, "dhcpcd not running");
  // Gone: the daemon is started again as before, in the background at
  // once; as another user it cannot take its pid file.
  std::filesystem::remove_all(tree_.Path("run/dhcpcd"));
  // The lease file is still there, but without sockets there is no daemon to release it, so no
  // command is run and the list below has none for this call.
  EXPECT_EQ(Dhcpcd().Release(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kNotSupported);
  AsAnotherUser(true);
  EXPECT_EQ(Dhcpcd().Renew(eth0, DhcpHold::WithoutLease(Dhcpcd()), again, ClientTree::Later()),
            RequestResult::kRefused);
  AsAnotherUser(false);
  // The same start that was just refused to the other user is accepted now; `again` has to outlast
  // that refusal to be used here.
  EXPECT_EQ(Dhcpcd().Renew(eth0, DhcpHold::WithoutLease(Dhcpcd()), again, ClientTree::Later()),
            RequestResult::kAsked);
  // In order: renew and release as another user, both again as the system's user, the release that
  // finds no daemon, then the start as each user. The start puts -b before the daemon's own -4.
  EXPECT_EQ(tree_.runner.asked, (std::vector<Command>{{"/usr/sbin/dhcpcd", "-4", "-N", "eth0"},
                                                      {"/usr/sbin/dhcpcd", "-4", "-k", "eth0"},
                                                      {"/usr/sbin/dhcpcd", "-4", "-N", "eth0"},
                                                      {"/usr/sbin/dhcpcd", "-4", "-k", "eth0"},
                                                      {"/usr/sbin/dhcpcd", "-4", "-k", "eth0"},
                                                      {"/usr/sbin/dhcpcd", "-b", "-4", "eth0"},
                                                      {"/usr/sbin/dhcpcd", "-b", "-4", "eth0"}}));
  // Each recorded answer has been used up, so the test asked for no fewer commands than the lab
  // ran.
  EXPECT_TRUE(tree_.runner.recorded.empty()) << "every command run as in the lab";
}

// The daemon's sockets and lease are all in place, so the missing program is the only reason for
// kNotSupported.
TEST_F(DhcpcdTree, WithoutItsProgramNothingIsRun) {
  Daemon();
  std::filesystem::remove(tree_.Path("usr/sbin/dhcpcd"));
  const Adapter eth0 = tree_.Adapter("eth0", 2, {"198.18.0.130"});
  std::optional<Command> again;
  EXPECT_EQ(Dhcpcd().Renew(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kNotSupported);
  EXPECT_EQ(Dhcpcd().Release(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kNotSupported);
  // One that is not the system user's is no program of the system's.
  tree_.Write("usr/sbin/dhcpcd", "");
  // Mode 0644 has no execute bit, so a file of the right name in the right place still does not
  // count as the program.
  ASSERT_EQ(chmod(tree_.Path("usr/sbin/dhcpcd").c_str(), 0644), 0);
  EXPECT_EQ(Dhcpcd().Renew(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kNotSupported);
  EXPECT_TRUE(tree_.runner.asked.empty());
}

// Adds a manager's lease and unprivileged socket to the base fixture's program and answers. The
// control socket is left out: each test puts a FakeDhcpcdSocket at run/dhcpcd/sock, and ServedBy
// says which program stands behind it.
class DhcpcdManagerTree : public DhcpcdTree {
 protected:
  DhcpcdManagerTree() {
    tree_.Place("dhcpcd-manager/eth0.lease", "var/lib/dhcpcd/eth0.lease", kWritten);
    tree_.Socket("run/dhcpcd/unpriv.sock");
  }
  // The manager serving its socket is this process, as proc shows it.
  void ServedBy(const char* program, bool ours = true) {
    tree_.Program(std::string("usr/sbin/") + program);
    // The process ID is the test's own, because the fake answers from within this process. The
    // length 13 counts the NULs: 7 bytes for dhcpcd, 3 for -4 and 3 for -M.
    tree_.Process(getpid(), std::string("usr/sbin/") + program, std::string("dhcpcd\0-4\0-M\0", 13), ours);
  }
};

// Three requests take three different options: -N renews a lease that is held, -k releases it, and
// -n gets one again when none is held. None of them carries -4, unlike the command lines for a
// daemon of the interface's own.
TEST_F(DhcpcdManagerTree, IsAskedForTheOneInterfaceOnItsControlSocket) {
  ServedBy("dhcpcd");
  const FakeDhcpcdSocket manager(tree_.Path("run/dhcpcd/sock"), RecordedBytes("dhcpcd-manager/renew-reply.bin"));
  const Adapter eth0 = tree_.Adapter("eth0", 2, {"198.18.0.132"});
  std::optional<Command> again;
  EXPECT_EQ(Dhcpcd().Renew(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kAsked);
  EXPECT_EQ(Dhcpcd().Release(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kAsked);
  EXPECT_EQ(Dhcpcd().Renew(eth0, DhcpHold::WithoutLease(Dhcpcd()), again, ClientTree::Later()),
            RequestResult::kAsked);
  std::vector<std::string> restart = {"dhcpcd", "-n"};
  // The restart request names the interface 32 times over, and the comparison below holds the
  // client to exactly that number.
  restart.insert(restart.end(), 32, "eth0");
  EXPECT_EQ(manager.Requests(), (std::vector<std::vector<std::string>>{{"dhcpcd", "-N", "eth0"},
                                                                     {"dhcpcd", "-k", "eth0"},
                                                                     restart}));
  EXPECT_TRUE(tree_.runner.asked.empty()) << "dhcpcd's command line would ask the interface's own daemon";
}

// The tree and its run folders are opened to everyone, so the socket's own mode 0 is the one thing
// left that can refuse the connection.
TEST_F(DhcpcdManagerTree, ItsControlSocketIsRootsAloneSoAnotherUserIsRefused) {
  ServedBy("dhcpcd");
  // Made before the mode is changed, since the chmod below needs the socket to exist at that path.
  const FakeDhcpcdSocket manager(tree_.Path("run/dhcpcd/sock"), RecordedBytes("dhcpcd-manager/renew-reply.bin"));
  tree_.OpenToAnyUser();
  std::filesystem::permissions(tree_.Path("run"), std::filesystem::perms::all);
  std::filesystem::permissions(tree_.Path("run/dhcpcd"), std::filesystem::perms::all);
  ASSERT_EQ(chmod(tree_.Path("run/dhcpcd/sock").c_str(), 0), 0);
  const Adapter eth0 = tree_.Adapter("eth0", 2, {"198.18.0.132"});
  std::optional<Command> again;
  // Filled inside the lambda, so an empty value afterwards would mean that the request never came
  // to a result.
  std::optional<RequestResult> result;
  ClientTree::AsAnotherUser([&] { result = Dhcpcd().Renew(eth0, tree_.HoldOf(eth0), again, ClientTree::Later()); });
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, RequestResult::kRefused);
  // The system's error has to reach the user by name and in words, not only as the kind kRefused.
  EXPECT_NE(result->words.find("EACCES (Permission denied)"), std::string::npos) << result->words;
  EXPECT_TRUE(manager.Requests().empty());
}

// A socket at the manager's path is not enough: the process serving it has to be dhcpcd and belong
// to our namespaces. Each row breaks one of these and keeps the other.
TEST(DhcpcdManager, OnlyADhcpcdOfOurNamespacesIsAsked) {
  struct Case {
    const char* what;
    const char* program;
    bool ours;
  };
  const Case cases[] = {{"another program on the socket", "dnsmasq", true},
                        {"a dhcpcd of another network namespace", "dhcpcd", false}};
  for (const Case& c : cases) {
    ClientTree tree;
    tree.Place("dhcpcd-manager/eth0.lease", "var/lib/dhcpcd/eth0.lease");
    tree.Program(std::string("usr/sbin/") + c.program);
    // The command line is the same bare x in both rows, so the difference lies in the program and
    // the namespaces.
    tree.Process(getpid(), std::string("usr/sbin/") + c.program, "x", c.ours);
    // No Socket or Daemon call has made this folder in the tree, and the fake needs it for its
    // socket.
    std::filesystem::create_directories(tree.Path("run/dhcpcd"));
    const FakeDhcpcdSocket manager(tree.Path("run/dhcpcd/sock"), RecordedBytes("dhcpcd-manager/renew-reply.bin"));
    const Adapter eth0 = tree.Adapter("eth0", 2, {"198.18.0.132"});
    std::optional<Command> again;
    DhcpClient& dhcpcd = tree.Client("dhcpcd");
    // The result is kFailed, not kNotSupported: there is a manager to be seen, but it may not be
    // asked.
    EXPECT_EQ(dhcpcd.Release(eth0, tree.HoldOf(eth0), again, ClientTree::Later()), RequestResult::kFailed) << c.what;
    // The process is checked before anything is sent, so the wrong one does not even see the
    // release.
    EXPECT_TRUE(manager.Requests().empty()) << c.what;
  }
}

}  // namespace
}  // namespace dev::net::dhcpcd
