#include "tests/net/client_tree.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "device/net/lease_search.h"
#include "tests/net/addresses.h"

namespace net_test {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("no fixture " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

nlohmann::json CommandsFile(const std::string& client) { return JsonOf(Recorded(client + "/commands.json")); }

void SetModified(const std::string& path, int64_t modified) {
  // Zero means no time was given, so the file keeps the time of its writing.
  if (modified == 0) return;
  const timespec times[2] = {{modified, 0}, {modified, 0}};
  if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("cannot set the time of " + path);
}

}  // namespace

nlohmann::json JsonOf(const std::string& path) { return nlohmann::json::parse(ReadWhole(path)); }

std::string Recorded(const std::string& name) { return std::string(PELMORA_RECORDED) + "/" + name; }

std::string Fixture(const std::string& name) { return std::string(PELMORA_FIXTURES) + "/" + name; }

std::vector<RecordedCommand> RecordedCommands(const std::string& client) {
  std::vector<RecordedCommand> out;
  const nlohmann::json file = CommandsFile(client);
  // For "user" just the key's presence counts, not its value. "said" may be left out and is then
  // empty, but "argv" and "exit" have to be there.
  for (const auto& c : file["commands"])
    out.push_back({c["argv"].get<Command>(), c.contains("user"), c["exit"].get<int>(), c.value("said", "")});
  return out;
}

ClientTree::ClientTree(dev::net::Looks looks) : looks_(looks) {
  for (const char* folder : {"proc/net", "sys/class/net", "run", "var/lib", "etc", "usr/sbin", "sbin", "usr/bin", "bin",
                             "user"})
    fs::create_directories(folder_ / folder);
  fs::permissions(folder_ / "user", fs::perms::owner_all);
  roots_.proc = Path("proc");
  roots_.sys = Path("sys");
  roots_.run = Path("run");
  roots_.varLib = Path("var/lib");
  roots_.resolvConf = Path("etc/resolv.conf");
  roots_.programFolders = {Path("usr/sbin"), Path("sbin"), Path("usr/bin"), Path("bin")};
  // Files made in the tree belong to whoever runs the test, so that user plays the system's user.
  // With both ids equal, the runner picks answers recorded without another user, until a test
  // changes the state's user.
  roots_.systemUser = geteuid();
  roots_.user = geteuid();
  // The lambda owns its copy of the path and gives it whether or not the file exists.
  roots_.releasesFile = [file = Path(kReleasesFile)](bool) { return std::optional(file); };
  NewRun();
}

void ClientTree::NewRun() {
  // The callbacks hold this tree's address, so they must be replaced before the tree goes away.
  dev::net::ResetForTest(roots_, [this](const Command& command, std::chrono::milliseconds) {
    Command asSystem;
    for (const std::string& a : command) asSystem.push_back(AsOnSystem(a));
    runner.asked.push_back(asSystem);
    if (runner.answer) return runner.answer(asSystem);
    // The first recorded run of the same command by the same user, once:
    // a command asked twice ends as its second run in the lab did.
    const bool anotherUser = net().roots.user != net().roots.systemUser;
    for (auto r = runner.recorded.begin(); r != runner.recorded.end(); ++r)
      if (r->argv == asSystem && r->byAnotherUser == anotherUser) {
        // The outcome is copied out first, since the erase destroys the entry. Returning straight
        // after keeps the loop from using the invalid iterator.
        dev::core::ChildOutcome outcome{dev::core::ChildOutcome::End::kExited, r->exit, r->said};
        runner.recorded.erase(r);
        return outcome;
      }
    ADD_FAILURE() << "a command the real client was never asked with: " << testing::PrintToString(asSystem);
    // The test has already failed by now. An ordinary exit with a failing code lets the code under
    // test run on to its end.
    return dev::core::ChildOutcome{dev::core::ChildOutcome::End::kExited, 127, {}};
  }, [this](pid_t pid, int signal) {
    runner.signalled.emplace_back(pid, signal);
    // Set after the signal is kept, so that a caller told false finds the chosen error in errno,
    // as after a failed kill.
    errno = runner.signalError;
    return runner.signalError == 0;
  }, [this](uint32_t index, bool up) {
    runner.switched.emplace_back(index, up);
    return runner.switchError;
  }, looks_);
}

ClientTree::~ClientTree() {
  for (int fd : sockets_) close(fd);
  // Members are destroyed after this body, so the callbacks are replaced while runner and folder_
  // still exist.
  dev::net::ResetForTest(dev::net::SystemRoots::OfThisSystem(), dev::net::State::DefaultRunner());
}

std::string ClientTree::Path(const std::string& inTree) const { return (folder_ / inTree).string(); }

std::string ClientTree::AsOnSystem(const std::string& path) const {
  const std::string base = folder_.string();
  // The added slash keeps a neighbouring folder whose name merely begins the same from matching.
  // The cut leaves the slash in place: the folder's path plus "/usr/sbin/dhcpcd" becomes
  // "/usr/sbin/dhcpcd", and "eth0" stays as it is.
  return path.starts_with(base + "/") ? path.substr(base.size()) : path;
}

std::string ClientTree::Rooted(std::string text) const {
  for (const char* top : {"/var/lib/", "/run/", "/etc/"})
    for (size_t at = text.find(top); at != std::string::npos; at = text.find(top, at + 1)) {
      // A match in the middle of a longer path is left alone: in "-pf /run/a.pid" the path moves,
      // in "/usr/run/a.pid" it does not.
      if (at > 0 && std::strchr(" =\"", text[at - 1]) == nullptr && text[at - 1] != '\0') continue;
      text.insert(at, folder_.string());
      // Moves to where the matched path now stands, so the search goes on behind it and not within
      // the inserted folder name.
      at += folder_.string().size();
    }
  return text;
}

void ClientTree::Place(const std::string& recorded, const std::string& inTree, int64_t modified) {
  Write(inTree, ReadWhole(Recorded(recorded)), modified);
}

void ClientTree::Write(const std::string& inTree, const std::string& text, int64_t modified) {
  const fs::path path = folder_ / inTree;
  fs::create_directories(path.parent_path());
  // The stream is a temporary that closes at the end of this statement. The text is therefore
  // written out before the time is set, and no late flush can change that time.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  SetModified(path, modified);
}

void ClientTree::Program(const std::string& inTree) {
  Write(inTree, "#!/bin/false\n");
  fs::permissions(folder_ / inTree, fs::perms::owner_all);
}

void ClientTree::Socket(const std::string& inTree) {
  const fs::path path = folder_ / inTree;
  fs::create_directories(path.parent_path());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string p = path.string();
  // The address has a small fixed array for the path, and the closing zero must fit too, so a path
  // as long as the array is already refused.
  if (fd < 0 || p.size() >= sizeof address.sun_path) throw std::runtime_error("no socket " + p);
  std::memcpy(address.sun_path, p.c_str(), p.size() + 1);
  // Connecting to a Unix socket on Linux needs write permission on its file, hence the mode.
  // Nothing listens on it, so a connection is refused.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || chmod(p.c_str(), 0666) != 0)
    throw std::runtime_error("cannot bind " + p);
  // Kept open until the tree is destroyed, which closes it.
  sockets_.push_back(fd);
}

void ClientTree::Process(pid_t pid, const std::string& programInTree, const std::string& cmdline, bool ours) {
  const std::string base = "proc/" + std::to_string(pid);
  Write(base + "/cmdline", cmdline);
  fs::create_directories(folder_ / base / "ns");
  // The link may point at a program that was never placed, as creating it does not need the
  // target.
  fs::create_symlink(folder_ / programInTree, folder_ / base / "exe");
  for (const char* kind : {"net", "mnt"}) {
    // Ours: the very namespace files of this process; another's: any
    // other file.
    if (ours) {
      fs::create_symlink(std::string("/proc/self/ns/") + kind, folder_ / base / "ns" / kind);
    } else {
      Write(base + "/ns/" + kind, "another namespace");
    }
  }
  // What any user may read of it: its owner, the system's user, and its
  // network namespace's files (ours, or another's).
  const std::string uid = std::to_string(roots_.systemUser);
  // The four equal numbers are the real, effective, saved and file-system user ids, in the order
  // proc gives them.
  Write(base + "/status", "Name:\tprocess\nUid:\t" + uid + "\t" + uid + "\t" + uid + "\t" + uid + "\n");
  if (ours) {
    fs::create_symlink("/proc/thread-self/net", folder_ / base / "net");
  } else {
    Write(base + "/net/dev", "another namespace's links\n");
  }
}

void ClientTree::HideFromOtherUsers(pid_t pid) {
  const fs::path base = folder_ / "proc" / std::to_string(pid);
  fs::remove(base / "exe");
  // Removes the links themselves, not the namespace files they lead to. The command line, status
  // and net entries stay, since other users can still read those.
  fs::remove_all(base / "ns");
}

// Replaces any answers left from before. Each entry serves one command and is then used up, so a
// test that repeats a command needs it recorded as often.
void ClientTree::AnswerAsRecorded(const std::string& client) { runner.recorded = RecordedCommands(client); }

void ClientTree::OpenToAnyUser() const {
  fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
}

void ClientTree::AsAnotherUser(const std::function<void()>& look) {
  if (geteuid() != 0) return look();
  // The file-system user of this thread alone, without root's right to
  // read every file.
  std::thread other([&] {
    // Both calls act on the calling thread alone. On Linux, leaving file-system user 0 also takes
    // away the thread's rights to pass over file permissions. The ids end with the thread, so
    // nothing has to be restored.
    setfsgid(65534);
    setfsuid(65534);
    look();
  });
  // The lambda refers to look by reference, so the thread must finish before this returns.
  other.join();
}

dev::net::DhcpClient& ClientTree::Client(std::string_view name) const {
  for (const auto& c : net().clients)
    if (c->Name() == name) return *c;
  // A misspelt name stops the test here instead of handing back a null client.
  throw std::invalid_argument("no client " + std::string(name));
}

dev::net::Adapter ClientTree::Adapter(const std::string& name, uint32_t index,
                                      std::initializer_list<const char*> addresses, unsigned type) const {
  dev::net::Adapter a;
  a.link.name = name;
  a.link.index = index;
  a.type = type;
  for (const char* text : addresses) {
    dev::net::Address address;
    address.index = index;
    // inet_addr gives network byte order, the same order the expectations get from A.
    address.address = inet_addr(text);
    address.prefix = 24;
    a.addresses.push_back(address);
  }
  return a;
}

dev::net::DhcpHold ClientTree::HoldOf(const dev::net::Adapter& adapter) const {
  // The clock is read at each call, so a lease's times are judged as of the moment the test asks.
  return dev::net::LeaseSearch(net(), dev::net::Clock::Now()).HoldOf(adapter);
}

void ExpectTheAddressAlone(const dev::net::DhcpHold& hold, const std::string& address, const std::string& what) {
  // A failed assertion leaves just this function, not the calling test. It spares the checks below
  // a lease that is not held.
  ASSERT_EQ(hold.state, dev::net::LeaseState::kHeld) << what;
  EXPECT_EQ(hold.lease.address, A(address.c_str())) << what;
  EXPECT_EQ(hold.lease.server, 0u) << what;
  EXPECT_TRUE(hold.lease.wins.empty()) << what;
  // No value means the length is unknown, which differs from a known false.
  EXPECT_EQ(hold.lease.infinite, std::nullopt) << what;
  EXPECT_EQ(hold.lease.obtained, 0) << what;
  EXPECT_EQ(hold.lease.expires, 0) << what;
}

}  // namespace net_test

namespace dev::net {

// GoogleTest finds this through argument-dependent lookup, so it has to stand in the namespace of
// RequestResult.
void PrintTo(const RequestResult& result, std::ostream* os) {
  // The kind's number is the index, so the names must keep the order of the enumeration, and a new
  // kind needs its name here.
  static constexpr const char* kKinds[] = {"kAsked",   "kFailed",        "kTimedOut", "kNotSupported",
                                           "kRefused", "kNotAuthorized", "kStopped"};
  *os << kKinds[result.kind];
  if (!result.words.empty()) *os << " (" << result.words << ")";
}

}  // namespace dev::net
