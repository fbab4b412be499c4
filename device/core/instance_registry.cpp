// The per-user registry of running instances.
//
// A private directory per user (instance_folder.h) holds, for each class
// and network namespace an instance claimed, "<class>.net<namespace>.lock"
// and the holder's listening Unix-domain socket
// "<class>.net<namespace>.socket". The claim is a write lock on the whole
// lock file (fcntl): one process holds it at a time, and the kernel lets it
// go when the holder ends however it ends, so a holder killed by SIGKILL
// never blocks the next start. No name holds a process id, so that starts
// in different PID namespaces meet the same claim. Only the lock's holder
// binds the socket (in place of what an earlier holder left), so a socket
// that answers is the holder's. An ending holder removes its socket, then
// its lock file while it still holds the lock; a claimer checks that the
// file it locked is still the one of that name. A peer is the holder when
// its socket answers and the kernel's credentials of that socket
// (SO_PEERCRED) name this user and the process the lock names, both as
// this process sees them (0 for a process another PID namespace hides).
// Bringing a peer forward is one byte each way: 'F' asks, 'A' answers.
#include "device/core/instance_registry.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "device/core/instance_registry_hooks.h"
#include "device/core/namespaces.h"
#include "device/core/signals_held.h"
#include "device/core/unique_fd.h"

namespace dev::core::instances {
namespace {

constexpr char kForwardRequest = 'F';
constexpr char kForwardAnswer = 'A';
// How long a holder waits for the byte of a peer that connected.
constexpr int kRequestWaitMs = 100;
// A holder that is ending lets go of its socket just before its lock, and
// one that has just taken the lock binds its socket just after; a start
// that meets either in between tries again, for this long at most.
constexpr auto kClaimPatience = std::chrono::seconds(1);
constexpr timespec kClaimRetry{0, 2'000'000};
// Claims of one process: Pelmora makes one.
constexpr int kMaxClaims = 4;

// What the ending signal's handler removes, as plain data: filled with
// signals held, for the process that made the claims.
struct WithdrawPaths {
  char socket[sizeof(sockaddr_un::sun_path)];
  char lock[sizeof(sockaddr_un::sun_path)];
};
WithdrawPaths g_withdraw[kMaxClaims];
volatile sig_atomic_t g_withdrawOwner = 0;

// A class held by this process: its lock and its listening socket, both
// given up by the process that made them (a forked child that ends leaves
// its parent's claims alone).
struct HeldClass {
  std::string prefix;
  std::string socketPath;
  std::string lockPath;
  UniqueFd lock;
  UniqueFd socket;
  int slot = -1;
  pid_t owner = ::getpid();

  // While the lock is still held: no other process can have bound the
  // socket's name meanwhile.
  ~HeldClass() {
    if (owner != ::getpid()) return;
    SignalsHeld held;
    if (slot >= 0) g_withdraw[slot] = WithdrawPaths{};
    ::unlink(socketPath.c_str());
    ::unlink(lockPath.c_str());
  }
};

// A holder this process met: where it listens, and its id as the lock
// named it.
struct Peer {
  std::string socketPath;
  pid_t pid;
};

struct Registry {
  std::optional<std::string> chosenDirectory;  // set by UseDirectory
  pid_t owner = ::getpid();
  std::vector<std::unique_ptr<HeldClass>> claims;
  UniqueFd requests;        // epoll over every claim's socket
  std::vector<Peer> peers;  // ClassHolder::peer is an index here, from 1
  ForwardRequest lastForward = ForwardRequest::kNotMade;

  bool Holds(const std::string& prefix) const {
    for (const auto& c : claims)
      if (c->prefix == prefix) return true;
    return false;
  }
  int PeerNumber(const Peer& peer) {
    for (size_t i = 0; i < peers.size(); ++i)
      if (peers[i].socketPath == peer.socketPath && peers[i].pid == peer.pid) return static_cast<int>(i) + 1;
    peers.push_back(peer);
    return static_cast<int>(peers.size());
  }
  void GiveUpClaims() {
    claims.clear();
    requests.Reset();
    peers.clear();
    lastForward = ForwardRequest::kNotMade;
  }
};

// The registry of this process: a forked child starts with none of its
// parent's claims (its parent's locks are not inherited either).
Registry& State() {
  static Registry registry;
  if (registry.owner != ::getpid()) {
    registry.GiveUpClaims();
    registry.owner = ::getpid();
  }
  return registry;
}

std::function<void()>& BeforeLockHook() {
  static std::function<void()> hook;
  return hook;
}

std::optional<std::string> Directory() { return FindFolder().path; }

// Letters, digits, '-' and '_' stand as they are; any other 16-bit unit is
// written as %xxxx, so that no class name can reach outside the directory.
std::string ClassPart(std::u16string_view className) {
  std::string out;
  for (char16_t u : className) {
    bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                 (u >= u'0' && u <= u'9') || u == u'-' || u == u'_';
    if (plain) {
      out += static_cast<char>(u);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%%%04x", static_cast<unsigned>(u));
      out += hex;
    }
  }
  return out;
}

// The beginning of every file name of a claim: "<class>.net<namespace>.".
std::string ClaimPrefix(std::u16string_view className) {
  // Instances in different network namespaces see different adapters, so
  // each namespace has an instance of its own.
  return ClassPart(className) + "." + NetworkNamespaceTag() + ".";
}

std::optional<sockaddr_un> Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

UniqueFd StreamSocket() { return UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)); }

bool SameUser(int fd, pid_t* pid) {
  ucred cred{};
  socklen_t length = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
  if (pid) *pid = cred.pid;
  return cred.uid == ::geteuid();
}

bool WaitFor(int fd, short events, int milliseconds) {
  pollfd p{fd, events, 0};
  int ready;
  do ready = ::poll(&p, 1, milliseconds);
  while (ready < 0 && errno == EINTR);
  return ready == 1 && (p.revents & events);
}

bool ReadByte(int fd, char expected, int milliseconds) {
  if (!WaitFor(fd, POLLIN, milliseconds)) return false;
  char byte = 0;
  return ::recv(fd, &byte, 1, 0) == 1 && byte == expected;
}

bool WriteByte(int fd, char byte) { return ::send(fd, &byte, 1, MSG_NOSIGNAL) == 1; }

// Connects to a holder's socket; a live one is a connection to a process
// of this user whose id is the one expected.
bool ConnectLive(const std::string& path, pid_t expected, UniqueFd* connection) {
  auto address = Address(path);
  UniqueFd fd = StreamSocket();
  if (!address || !fd) return false;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) return false;
  pid_t pid = 0;
  if (!SameUser(fd.get(), &pid) || pid != expected) return false;
  if (connection) *connection = std::move(fd);
  return true;
}

// A socket of this process, listening (unlinked first: only an earlier
// holder, now gone, can have left a file of this name).
UniqueFd Listen(const std::string& path) {
  auto address = Address(path);
  UniqueFd fd = StreamSocket();
  if (!address || !fd) return {};
  ::unlink(path.c_str());
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) return {};
  if (::listen(fd.get(), SOMAXCONN) != 0) {
    ::unlink(path.c_str());
    return {};
  }
  return fd;
}

bool IsFileOfThisUser(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// Whether the path still names the file open on fd.
bool StillNamedSo(int fd, const std::string& path) {
  struct stat open {}, named {};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

flock WholeFile() {
  flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

// What came of trying to claim a class.
struct Attempt {
  enum { kClaimed, kHeld, kUnusable } result = kUnusable;
  pid_t holder = 0;                  // kHeld: the process that holds it, as this one sees it
  std::unique_ptr<HeldClass> claim;  // kClaimed
};

Attempt TryClaim(const std::string& directory, const std::string& prefix) {
  const std::string lockPath = directory + "/" + prefix + "lock";
  for (int tries = 0; tries < 100; ++tries) {
    UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (!lock || !IsFileOfThisUser(lock.get())) return {};
    if (BeforeLockHook()) BeforeLockHook()();
    flock want = WholeFile();
    if (::fcntl(lock.get(), F_SETLK, &want) == 0) {
      if (!StillNamedSo(lock.get(), lockPath)) continue;  // its holder removed it as it ended
      auto claim = std::make_unique<HeldClass>();
      claim->prefix = prefix;
      claim->lockPath = lockPath;
      claim->socketPath = directory + "/" + prefix + "socket";
      claim->lock = std::move(lock);
      claim->socket = Listen(claim->socketPath);
      if (!claim->socket) return {};  // given up at once, the lock file with it
      return {Attempt::kClaimed, 0, std::move(claim)};
    }
    if (errno != EAGAIN && errno != EACCES) return {};
    flock held = WholeFile();
    if (::fcntl(lock.get(), F_GETLK, &held) != 0) return {};
    if (held.l_type == F_UNLCK) continue;  // let go meanwhile
    return {Attempt::kHeld, held.l_pid, nullptr};
  }
  return {};
}

// A claim just made: requests are listened for, and the ending signal's
// handler learns what to remove.
void Keep(std::unique_ptr<HeldClass> claim) {
  Registry& r = State();
  if (!r.requests) r.requests = UniqueFd(::epoll_create1(EPOLL_CLOEXEC));
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = claim->socket.get();
  if (r.requests) ::epoll_ctl(r.requests.get(), EPOLL_CTL_ADD, claim->socket.get(), &event);
  {
    SignalsHeld held;
    for (int slot = 0; slot < kMaxClaims && claim->slot < 0; ++slot) {
      if (g_withdraw[slot].socket[0] != '\0') continue;
      std::snprintf(g_withdraw[slot].socket, sizeof g_withdraw[slot].socket, "%s", claim->socketPath.c_str());
      std::snprintf(g_withdraw[slot].lock, sizeof g_withdraw[slot].lock, "%s", claim->lockPath.c_str());
      claim->slot = slot;
    }
    g_withdrawOwner = ::getpid();
  }
  r.claims.push_back(std::move(claim));
}

// Answers one accepted connection; true when it was this user's forward
// request (a peer that only looked whether this process lives sends none).
bool Answer(const UniqueFd& connection) {
  if (!SameUser(connection.get(), nullptr)) return false;
  if (!ReadByte(connection.get(), kForwardRequest, kRequestWaitMs)) return false;
  WriteByte(connection.get(), kForwardAnswer);
  return true;
}

}  // namespace

ClassHolder ClaimClass(std::u16string_view className) {
  auto directory = Directory();
  if (!directory) return {};
  const std::string prefix = ClaimPrefix(className);
  Registry& r = State();
  if (r.Holds(prefix)) return {ClassHolder::Kind::kThisProcess};
  const std::string socket = *directory + "/" + prefix + "socket";
  const auto deadline = std::chrono::steady_clock::now() + kClaimPatience;
  for (;;) {
    Attempt attempt = TryClaim(*directory, prefix);
    if (attempt.result == Attempt::kClaimed) {
      Keep(std::move(attempt.claim));
      return {ClassHolder::Kind::kThisProcess};
    }
    if (attempt.result != Attempt::kHeld) return {};
    if (ConnectLive(socket, attempt.holder, nullptr))
      return {ClassHolder::Kind::kAnotherProcess, r.PeerNumber({socket, attempt.holder}), attempt.holder};
    if (std::chrono::steady_clock::now() >= deadline) return {};
    ::nanosleep(&kClaimRetry, nullptr);
  }
}

bool BringForward(int peer) {
  Registry& r = State();
  if (peer <= 0 || static_cast<size_t>(peer) > r.peers.size()) return false;
  const Peer& p = r.peers[static_cast<size_t>(peer) - 1];
  UniqueFd connection;
  const bool answered = ConnectLive(p.socketPath, p.pid, &connection) &&
                        WriteByte(connection.get(), kForwardRequest) &&
                        ReadByte(connection.get(), kForwardAnswer, static_cast<int>(kAnswerBound.count()));
  r.lastForward = answered ? ForwardRequest::kAnswered : ForwardRequest::kUnanswered;
  return answered;
}

ForwardRequest LastForwardRequest() { return State().lastForward; }

int RequestDescriptor() { return State().requests.get(); }

bool TakeForwardRequest() {
  bool asked = false;
  for (const auto& claim : State().claims) {
    for (;;) {
      UniqueFd connection(::accept4(claim->socket.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!connection) break;
      asked = Answer(connection) || asked;
    }
  }
  return asked;
}

void WithdrawFromSignal() {
  if (g_withdrawOwner != ::getpid()) return;
  for (const WithdrawPaths& paths : g_withdraw) {
    if (paths.socket[0] != '\0') ::unlink(paths.socket);
    if (paths.lock[0] != '\0') ::unlink(paths.lock);
  }
}

Folder FindFolder() {
  const Registry& r = State();
  if (!r.chosenDirectory) return FindUsersFolder();
  if (MakePrivateFolder(*r.chosenDirectory)) return {};
  return {r.chosenDirectory, {}};
}

void SetBeforeLock(std::function<void()> hook) { BeforeLockHook() = std::move(hook); }

void UseDirectory(std::string path) {
  Registry& r = State();
  r.GiveUpClaims();
  if (path.empty())
    r.chosenDirectory.reset();
  else
    r.chosenDirectory = std::move(path);
}

}  // namespace dev::core::instances
