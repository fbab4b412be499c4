// A DHCP client's world without root: a temporary tree laid out as the
// system is (proc, sys, run, var/lib, etc, usr/sbin, usr/bin, and the
// user's own folder of the releases file), device/net's
// state pointed at it, the files the real clients left in the namespace
// labs (tests/net/recorded/, made by netns_record.py) placed where they
// were, and a command runner that answers each command as the real client
// did and keeps what it was asked, as it keeps each signal sent. A
// client's control socket or bus is served by the test (fake_dhcpcd_socket.h,
// fake_system_bus.h) with the bytes or replies recorded from the real one.
//
// A new client is tested the same way: add its lab start and what to keep
// to netns_record.py and run it as root; place the recorded files in a
// tree; answer its commands (AnswerAsRecorded) or serve its bus; then ask
// tree.HoldOf and the client's Renew and Release, and compare what the
// runner was asked or signalled with what the lab's client was.
//
//   ClientTree tree;
//   tree.Program("usr/sbin/dhcpcd");
//   tree.Place("dhcpcd/eth0.lease", "var/lib/dhcpcd/eth0.lease");
//   DhcpHold hold = tree.HoldOf(tree.Adapter("eth0", 2, {"198.18.0.125"}));
//   ... tree.Client("dhcpcd").Release(...) ...
//   EXPECT_EQ(tree.runner.asked, (std::vector<Command>{{"/usr/sbin/dhcpcd", "-4", "-k", "eth0"}}));
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "device/net/adapter.h"
#include "device/net/client_command.h"
#include "device/net/clients/client.h"
#include "device/net/net_state.h"
#include "tests/temp_folder.h"

namespace net_test {

using dev::net::Command;

// The fixtures recorded from the real clients: by netns_record.py
// (recorded/), and through the lease life by lease_life_facts.py
// (fixtures/).
std::string Recorded(const std::string& name);
std::string Fixture(const std::string& name);
// A recorded JSON file (its path from Recorded or Fixture), parsed; throws
// when it is missing.
nlohmann::json JsonOf(const std::string& path);

// How each command a client was asked with in a lab ended: its arguments
// as run there, whether another user than root ran it, its exit code and
// what it said.
struct RecordedCommand {
  Command argv;
  bool byAnotherUser = false;
  int exit = 0;
  std::string said;
};
std::vector<RecordedCommand> RecordedCommands(const std::string& client);

// Stands in for the clients' programs: each command is kept, with the
// tree's folder taken off its paths (so it reads as on the system), and
// answered by the recorded end of the same command run by the same user
// (root, or another while the state's user is not the system's); one
// never recorded fails the test. A test may answer otherwise, or change
// the tree as the client would.
struct FakeRunner {
  std::vector<Command> asked;
  std::vector<std::pair<pid_t, int>> signalled;  // each signal sent, to whom
  int signalError = 0;  // the kernel's answer to a signal: 0, or its errno
  std::vector<std::pair<uint32_t, bool>> switched;  // each link taken up (true) or down
  int switchError = 0;  // the kernel's answer to a switch: 0, or its errno
  std::vector<RecordedCommand> recorded;
  std::function<dev::core::ChildOutcome(const Command& asSystem)> answer;
};

class ClientTree {
 public:
  // The user's releases file, in a folder of the user's alone.
  static constexpr const char* kReleasesFile = "user/released";

  explicit ClientTree(dev::net::Looks looks = dev::net::Looks::kEveryQuery);
  ~ClientTree();
  ClientTree(const ClientTree&) = delete;
  ClientTree& operator=(const ClientTree&) = delete;

  // A place in the tree ("run/dhcpcd" and the like), and back.
  std::string Path(const std::string& inTree) const;
  std::string AsOnSystem(const std::string& path) const;
  // The text with each absolute path under /var/lib, /run or /etc (at the
  // start, or after a blank, '=', '"' or a zero byte) moved into the tree.
  std::string Rooted(std::string text) const;

  // A copy of a recorded file; its modification time, when given, set.
  void Place(const std::string& recorded, const std::string& inTree, int64_t modified = 0);
  void Write(const std::string& inTree, const std::string& text, int64_t modified = 0);
  // An executable stand-in of the system's user.
  void Program(const std::string& inTree);
  // A socket of the system's user that any user may connect to, bound and
  // left unanswered.
  void Socket(const std::string& inTree);
  // A process as proc shows it: its program, its command line (zero
  // bytes between the arguments), and whether it shares our namespaces.
  void Process(pid_t pid, const std::string& programInTree, const std::string& cmdline, bool ours = true);
  // The process as the kernel shows it to a user that may not trace it:
  // its program and namespaces cannot be read.
  void HideFromOtherUsers(pid_t pid);

  // The runner answers every command with these recorded exits.
  void AnswerAsRecorded(const std::string& client);

  // Every user may look into the tree (mkdtemp keeps it the owner's).
  void OpenToAnyUser() const;
  // Runs the look as a user without rights: root's own file-system rights
  // given up in a thread of its own, or as this user when not root (whose
  // files then need their read bits taken away).
  static void AsAnotherUser(const std::function<void()>& look);

  // Starts afresh, as a new run of Pelmora would on the same system: a
  // new state, with nothing of the last one's but the files it left.
  void NewRun();

  dev::net::State& net() const { return dev::net::Current(); }
  dev::net::DhcpClient& Client(std::string_view name) const;
  // One adapter with its addresses (/24), index and type.
  dev::net::Adapter Adapter(const std::string& name, uint32_t index, std::initializer_list<const char*> addresses,
                            unsigned type = 6 /* MIB_IF_TYPE_ETHERNET */) const;
  // The hold a query finds, every client asked.
  dev::net::DhcpHold HoldOf(const dev::net::Adapter& adapter) const;

  // A deadline the test never reaches.
  static dev::net::Deadline Later() { return std::chrono::steady_clock::now() + std::chrono::milliseconds(10'500); }

  FakeRunner runner;

 private:
  test::TempFolder folder_{"client-tree"};
  dev::net::Looks looks_;
  dev::net::SystemRoots roots_;
  std::vector<int> sockets_;
};

// A lease held that is its address alone, as udhcpc's and ConnMan's are:
// no server, WINS servers, length or times are made up.
void ExpectTheAddressAlone(const dev::net::DhcpHold& hold, const std::string& address, const std::string& what);

}  // namespace net_test

namespace dev::net {
// A result as a failed expectation shows it: its kind and the words.
void PrintTo(const RequestResult& result, std::ostream* os);
}  // namespace dev::net
