// The per-user registry of running instances.
//
// A private directory per user ($XDG_RUNTIME_DIR/pelmora; where that is
// unset or unusable, /tmp/pelmora-<uid>; mode 0700, owned by the user)
// holds one listening Unix-domain socket per published class per process,
// named "<class>.<pid>". A peer is live when its socket answers a
// connection and the kernel's credentials of that socket (SO_PEERCRED)
// name this user and the process of the file name; a socket nobody answers
// on was left by a crash and is removed. Bringing a peer forward is one
// byte each way: 'F' asks, 'A' answers.
#include "device/core/instance_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace dev::core::instances {
namespace {

constexpr char kForwardRequest = 'F';
constexpr char kForwardAnswer = 'A';
// How long either side waits for the other's byte: a live instance answers
// from its input loop at once, so this only bounds a stuck one.
constexpr int kRequestWaitMs = 100;
constexpr int kAnswerWaitMs = 500;

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { Close(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

// A published socket; its file goes with it, but only in the process that
// made it (a forked child that exits must not unpublish its parent).
struct Listener {
  Fd fd;
  std::string path;
  pid_t owner = 0;

  Listener(Fd f, std::string p) : fd(std::move(f)), path(std::move(p)), owner(::getpid()) {}
  Listener(Listener&& other) noexcept
      : fd(std::move(other.fd)), path(std::exchange(other.path, {})), owner(other.owner) {}
  Listener& operator=(Listener&&) = delete;
  ~Listener() {
    if (!path.empty() && owner == ::getpid()) ::unlink(path.c_str());
  }
};

struct Registry {
  std::optional<std::string> chosenDirectory;  // set by UseDirectory
  std::vector<Listener> listeners;
  Fd requests;  // epoll over every listener
};

Registry& State() {
  static Registry registry;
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
std::string FilePrefix(std::u16string_view className) {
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
  return out + ".";
}

std::optional<sockaddr_un> Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

Fd StreamSocket() { return Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)); }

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

enum class Probe { Live, Stale, Unknown };

// Connects to a published socket; a live one is a connection to a process
// of this user whose id is the one in the file name.
Probe Connect(const std::string& path, pid_t expected, Fd* connection) {
  auto address = Address(path);
  Fd fd = StreamSocket();
  if (!address || !fd) return Probe::Unknown;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
    return errno == ECONNREFUSED ? Probe::Stale : Probe::Unknown;
  pid_t pid = 0;
  if (!SameUser(fd.get(), &pid) || pid != expected) return Probe::Unknown;
  if (connection) *connection = std::move(fd);
  return Probe::Live;
}

struct Entry {
  std::string path;
  pid_t pid;
};

// The published sockets in the directory whose names begin with prefix
// (all of them for an empty prefix), other than this process's own.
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

// Answers one accepted connection; true when it was this user's forward
// request (a peer that only looked whether this process lives sends none).
bool Answer(const Fd& connection) {
  if (!SameUser(connection.get(), nullptr)) return false;
  if (!ReadByte(connection.get(), kForwardRequest, kRequestWaitMs)) return false;
  WriteByte(connection.get(), kForwardAnswer);
  return true;
}

}  // namespace

void Publish(std::u16string_view className) {
  auto directory = Directory();
  if (!directory) return;
  std::string path = *directory + "/" + FilePrefix(className) + std::to_string(::getpid());
  auto address = Address(path);
  Fd fd = StreamSocket();
  if (!address || !fd) return;
  ::unlink(path.c_str());  // a file of this name can only be left by a dead process
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
    return;
  Listener listener(std::move(fd), path);
  if (::listen(listener.fd.get(), 8) != 0) return;

  Registry& r = State();
  if (!r.requests) r.requests = Fd(::epoll_create1(EPOLL_CLOEXEC));
  if (!r.requests) return;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = listener.fd.get();
  if (::epoll_ctl(r.requests.get(), EPOLL_CTL_ADD, listener.fd.get(), &event) != 0) return;
  r.listeners.push_back(std::move(listener));
}

int FindPeer(std::u16string_view className) {
  auto directory = Directory();
  if (!directory) return 0;
  for (const Entry& entry : Entries(*directory, FilePrefix(className))) {
    if (!IsSocketOfThisUser(entry.path)) continue;
    switch (Connect(entry.path, entry.pid, nullptr)) {
      case Probe::Live:
        return entry.pid;
      case Probe::Stale:
        ::unlink(entry.path.c_str());
        break;
      case Probe::Unknown:
        break;
    }
  }
  return 0;
}

bool BringForward(int peer) {
  auto directory = Directory();
  if (!directory || peer <= 0) return false;
  for (const Entry& entry : Entries(*directory, "")) {
    if (entry.pid != peer || !IsSocketOfThisUser(entry.path)) continue;
    Fd connection;
    if (Connect(entry.path, entry.pid, &connection) != Probe::Live) continue;
    if (WriteByte(connection.get(), kForwardRequest) &&
        ReadByte(connection.get(), kForwardAnswer, kAnswerWaitMs))
      return true;
  }
  return false;
}

int RequestDescriptor() { return State().requests.get(); }

bool TakeForwardRequest() {
  bool asked = false;
  for (const Listener& listener : State().listeners) {
    for (;;) {
      Fd connection(::accept4(listener.fd.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!connection) break;
      asked = Answer(connection) || asked;
    }
  }
  return asked;
}

void UseDirectory(std::string path) {
  if (path.empty())
    State().chosenDirectory.reset();
  else
    State().chosenDirectory = std::move(path);
}

}  // namespace dev::core::instances
