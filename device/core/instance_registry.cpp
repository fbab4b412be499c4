// The per-user registry of running instances.
//
// A private directory per user ($XDG_RUNTIME_DIR/pelmora; where that is
// unset or unusable, /tmp/pelmora-<uid>; mode 0700, owned by the user)
// holds, for each class and network namespace an instance claimed,
// "<class>.net<namespace>.lock" and the instance's listening Unix-domain
// socket "<class>.net<namespace>.<pid>". The claim is a write lock on the
// whole lock file (fcntl): one process holds it at a time, the kernel names
// that process, and lets the lock go when it ends however it ends, so a
// holder killed by SIGKILL never blocks the next start. A claimer binds its
// socket before it tries the lock, so a holder's socket is always there;
// a new holder removes the sockets earlier holders left. An ending holder
// removes its socket, then its lock file while it still holds the lock; a
// claimer checks that the file it locked is still the one of that name.
// A peer is the holder when its socket answers and the kernel's
// credentials of that socket (SO_PEERCRED) name this user and the holder's
// process. Bringing a peer forward is one byte each way: 'F' asks, 'A'
// answers.
#include "device/core/instance_registry.h"

#include <dirent.h>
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
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "device/core/namespaces.h"
#include "device/core/signals_held.h"
#include "device/core/unique_fd.h"

namespace dev::core::instances {
namespace {

constexpr char kForwardRequest = 'F';
constexpr char kForwardAnswer = 'A';
// How long either side waits for the other's byte: a live instance answers
// from its input loop at once, so this only bounds a stuck one.
constexpr int kRequestWaitMs = 100;
constexpr int kAnswerWaitMs = 500;
// A holder that is ending lets go of its socket just before its lock; a
// start that meets it in between tries again, for this long at most.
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
struct Claim {
  std::string prefix;
  std::string socketPath;
  std::string lockPath;
  UniqueFd socket;
  UniqueFd lock;
  int slot = -1;
  pid_t owner = ::getpid();

  ~Claim() {
    if (owner != ::getpid()) return;
    SignalsHeld held;
    if (slot >= 0) g_withdraw[slot] = WithdrawPaths{};
    ::unlink(socketPath.c_str());
    ::unlink(lockPath.c_str());
  }
};

struct Registry {
  std::optional<std::string> chosenDirectory;  // set by UseDirectory
  pid_t owner = ::getpid();
  std::vector<std::unique_ptr<Claim>> claims;
  UniqueFd requests;  // epoll over every claim's socket

  bool Holds(const std::string& prefix) const {
    for (const auto& c : claims)
      if (c->prefix == prefix) return true;
    return false;
  }
  void GiveUpClaims() {
    claims.clear();
    requests.Reset();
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

// A directory is private when it is a real directory (not a link) owned by
// this user; group and other permissions are taken away.
bool MakePrivateDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

// The run-time directory can hold the registry when it is an absolute
// path to a directory of this user.
bool UsableRunTimeDirectory(const char* path) {
  struct stat st {};
  return path != nullptr && path[0] == '/' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == ::geteuid();
}

// The user's run-time directory, and where that is unset or unusable (or
// its pelmora directory is), /tmp/pelmora-<uid>: every instance of the
// user in the same state of things ends up in the same place.
std::optional<std::string> Directory() {
  Registry& r = State();
  if (r.chosenDirectory) {
    if (!MakePrivateDirectory(*r.chosenDirectory)) return std::nullopt;
    return r.chosenDirectory;
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); UsableRunTimeDirectory(runtime)) {
    std::string path = std::string(runtime) + "/pelmora";
    if (MakePrivateDirectory(path)) return path;
  }
  std::string fallback = "/tmp/pelmora-" + std::to_string(::geteuid());
  if (!MakePrivateDirectory(fallback)) return std::nullopt;
  return fallback;
}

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

// The network namespace this process runs in, by the identity of its
// namespace file: instances in different namespaces see different
// adapters, so each namespace has an instance of its own.
std::string NetworkNamespacePart() {
  const auto space = OwnNamespace("net");
  if (!space) return "net";
  return "net" + std::to_string(space->inode);
}

// The beginning of every file name of a claim: "<class>.net<namespace>.".
std::string ClaimPrefix(std::u16string_view className) {
  return ClassPart(className) + "." + NetworkNamespacePart() + ".";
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

// Connects to a published socket; a live one is a connection to a process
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

// A socket of this process, listening (unlinked first: a file of this
// name can only be left by a dead process of the same id).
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

struct Entry {
  std::string path;
  pid_t pid;
};

// The sockets in the directory whose names begin with prefix (all of them
// for an empty prefix), other than this process's own.
std::vector<Entry> Entries(const std::string& directory, const std::string& prefix) {
  std::vector<Entry> entries;
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return entries;
  while (const dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name.substr(0, prefix.size()) != prefix) continue;
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) continue;
    char* end = nullptr;
    std::string digits(name.substr(dot + 1));
    long pid = std::strtol(digits.c_str(), &end, 10);
    if (*end != '\0' || pid <= 0 || pid == ::getpid()) continue;
    entries.push_back({directory + "/" + std::string(name), static_cast<pid_t>(pid)});
  }
  ::closedir(dir);
  return entries;
}

bool IsSocketOfThisUser(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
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
  pid_t holder = 0;              // kHeld: the process that holds it
  std::unique_ptr<Claim> claim;  // kClaimed
};

Attempt TryClaim(const std::string& directory, const std::string& prefix) {
  auto claim = std::make_unique<Claim>();
  claim->prefix = prefix;
  claim->socketPath = directory + "/" + prefix + std::to_string(::getpid());
  claim->lockPath = directory + "/" + prefix + "lock";
  claim->socket = Listen(claim->socketPath);
  if (!claim->socket) return {};
  // Until it holds the lock, the claim is only a socket to take away again.
  auto loser = [&](Attempt attempt) {
    ::unlink(claim->socketPath.c_str());
    claim->owner = 0;
    return attempt;
  };
  for (int tries = 0; tries < 100; ++tries) {
    claim->lock.Reset(::open(claim->lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (!claim->lock || !IsFileOfThisUser(claim->lock.get())) return loser({});
    flock want = WholeFile();
    if (::fcntl(claim->lock.get(), F_SETLK, &want) == 0) {
      if (!StillNamedSo(claim->lock.get(), claim->lockPath)) continue;  // its holder removed it as it ended
      return {Attempt::kClaimed, 0, std::move(claim)};
    }
    if (errno != EAGAIN && errno != EACCES) return loser({});
    flock held = WholeFile();
    if (::fcntl(claim->lock.get(), F_GETLK, &held) != 0) return loser({});
    if (held.l_type == F_UNLCK) continue;  // let go meanwhile
    return loser({Attempt::kHeld, held.l_pid, nullptr});
  }
  return loser({});
}

// A claim just made: what earlier holders left is removed, requests are
// listened for, and the ending signal's handler learns what to remove.
void Keep(const std::string& directory, std::unique_ptr<Claim> claim) {
  Registry& r = State();
  for (const Entry& stale : Entries(directory, claim->prefix))
    if (IsSocketOfThisUser(stale.path)) ::unlink(stale.path.c_str());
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

// Claims the class, or finds the live peer that holds it (its id), or 0.
int ClaimOrFind(std::u16string_view className) {
  auto directory = Directory();
  if (!directory) return 0;
  const std::string prefix = ClaimPrefix(className);
  if (State().Holds(prefix)) return 0;
  const auto deadline = std::chrono::steady_clock::now() + kClaimPatience;
  for (;;) {
    Attempt attempt = TryClaim(*directory, prefix);
    if (attempt.result == Attempt::kClaimed) Keep(*directory, std::move(attempt.claim));
    if (attempt.result != Attempt::kHeld) return 0;
    const std::string socket = *directory + "/" + prefix + std::to_string(attempt.holder);
    if (ConnectLive(socket, attempt.holder, nullptr)) return attempt.holder;
    if (std::chrono::steady_clock::now() >= deadline) return 0;
    ::nanosleep(&kClaimRetry, nullptr);
  }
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

int FindPeer(std::u16string_view className) { return ClaimOrFind(className); }

void Publish(std::u16string_view className) { ClaimOrFind(className); }

bool BringForward(int peer) {
  auto directory = Directory();
  if (!directory || peer <= 0) return false;
  for (const Entry& entry : Entries(*directory, "")) {
    if (entry.pid != peer || !IsSocketOfThisUser(entry.path)) continue;
    UniqueFd connection;
    if (!ConnectLive(entry.path, entry.pid, &connection)) continue;
    if (WriteByte(connection.get(), kForwardRequest) &&
        ReadByte(connection.get(), kForwardAnswer, kAnswerWaitMs))
      return true;
  }
  return false;
}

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

void UseDirectory(std::string path) {
  Registry& r = State();
  r.GiveUpClaims();
  if (path.empty())
    r.chosenDirectory.reset();
  else
    r.chosenDirectory = std::move(path);
}

}  // namespace dev::core::instances
