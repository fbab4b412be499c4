// dhcpcd: where its leases and its daemons are, how any user reads a
// lease, and its renew and release requests.
#include "device/net/clients/dhcpcd/dhcpcd.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "device/core/wait.h"
#include "device/net/adapters.h"
#include "device/net/clients/client.h"
#include "device/net/clients/processes.h"
#include "device/net/clients/watched_folder.h"
#include "platform/iphelper.h"

namespace dev::net::dhcpcd {
namespace {

constexpr const char* kLeaseFolder = "/var/lib/dhcpcd";
constexpr const char* kRunFolder = "/run/dhcpcd";
// The daemon answers -U at once; a hung one must not hold the list up.
constexpr std::chrono::seconds kDumpLimit{2};

WatchedFolder& Leases() {
  static WatchedFolder folder(kLeaseFolder);
  return folder;
}

WatchedFolder& Sockets() {
  static WatchedFolder folder(kRunFolder);
  return folder;
}

// A daemon that serves the interface, and the address-family flags a
// command to it takes: a daemon's socket is named after the flags it was
// started with, and dhcpcd finds a daemon by those names.
struct Daemon {
  bool manager = false;
  Command flags;
};

std::optional<Daemon> DaemonFor(const std::string& interface, const std::unordered_map<std::string, FolderEntry>& sockets) {
  const auto rootSocket = [&](const std::string& name) {
    const auto e = sockets.find(name);
    return e != sockets.end() && e->second.type == S_IFSOCK && e->second.owner == 0;
  };
  if (rootSocket(interface + ".sock")) return Daemon{false, {}};
  if (rootSocket(interface + "-4.sock")) return Daemon{false, {"-4"}};
  // A manager's socket does not carry the flags; -4 keeps a request to the
  // IPv4 lease.
  if (rootSocket("sock")) return Daemon{true, {"-4"}};
  return std::nullopt;
}

Command With(const std::string& program, const Command& flags, std::initializer_list<const char*> rest,
             const std::string& interface) {
  Command c{program};
  c.insert(c.end(), flags.begin(), flags.end());
  c.insert(c.end(), rest.begin(), rest.end());
  c.push_back(interface);
  return c;
}

// The lease file as root reads it, or as the daemon tells any user.
std::optional<Lease> ReadLease(const std::string& path, const FolderEntry& entry, const std::string& interface,
                               const std::optional<Daemon>& daemon) {
  if (const auto f = ReadFile(path, 1 << 16)) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(f->data.data());
    return ParseDhcpMessage({bytes, f->data.size()}, f->modified);
  }
  const auto program = SystemProgram("dhcpcd");
  if (!daemon || !program || !IsPlainArgument(interface)) return std::nullopt;
  std::string dump;
  if (Run(With(*program, daemon->flags, {"-U"}, interface), kDumpLimit, &dump) != RunResult::kOk)
    return std::nullopt;
  return ParseDump(dump, entry.status.modified);
}

class Lookup : public LeaseLookup {
 public:
  Lookup() : sockets_(Sockets().Entries()), leases_(Leases().Entries()) { Read().KeepOnly(Leases(), leases_); }

  std::optional<Lease> Find(const Adapter& adapter) override {
    const std::string& name = adapter.link.name;
    const auto daemon = DaemonFor(name, sockets_);
    // IF.lease, or IF-SSID.lease on a wireless link.
    if (auto lease = FromFile(adapter, name + ".lease", daemon)) return lease;
    if (adapter.type == IF_TYPE_IEEE80211)
      for (const auto& [file, entry] : leases_)
        if (file.starts_with(name + "-") && file.ends_with(".lease"))
          if (auto lease = FromFile(adapter, file, daemon)) return lease;
    if (daemon) return WithoutLease(Client());
    return std::nullopt;
  }

 private:
  static MadeOfFiles<std::optional<Lease>>& Read() {
    static MadeOfFiles<std::optional<Lease>> read;
    return read;
  }

  // The lease in the file, when it is one for an address the adapter holds.
  std::optional<Lease> FromFile(const Adapter& adapter, const std::string& file, const std::optional<Daemon>& daemon) {
    const auto e = leases_.find(file);
    if (e == leases_.end() || e->second.type != S_IFREG) return std::nullopt;
    const auto& lease = Read().Get(file, e->second, [&] {
      return ReadLease(Leases().PathOf(file), e->second, adapter.link.name, daemon);
    });
    if (!lease || !HoldsAddress(adapter, lease->address)) return std::nullopt;
    Lease held = *lease;
    held.client = &Client();
    return held;
  }

  const std::unordered_map<std::string, FolderEntry>& sockets_;
  const std::unordered_map<std::string, FolderEntry>& leases_;
};

// One command line to the daemon's control socket, as dhcpcd's own front
// ends send it: the arguments, each ended by a zero byte.
RequestResult SendControl(const std::string& socketPath, const Command& arguments, Deadline deadline) {
  std::string message;
  for (const std::string& a : arguments) message.append(a).push_back('\0');
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof address.sun_path) return RequestResult::kFailed;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return RequestResult::kFailed;
  const auto wait = [&] {
    pollfd p{fd, POLLOUT, 0};
    return core::WaitReady({&p, 1}, deadline) && !(p.revents & (POLLERR | POLLHUP));
  };
  RequestResult result = RequestResult::kFailed;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
      ((errno == EAGAIN || errno == EINPROGRESS) && wait())) {
    size_t sent = 0;
    while (sent < message.size()) {
      const ssize_t n = send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<size_t>(n);
      } else if (n < 0 && errno == EAGAIN && wait()) {
        continue;
      } else {
        break;
      }
    }
    result = sent == message.size() ? RequestResult::kAsked
             : Remaining(deadline).count() == 0 ? RequestResult::kTimedOut
                                                 : RequestResult::kFailed;
  }
  close(fd);
  return result;
}

// A signal to the manager named by its pid file (root's), when that is
// dhcpcd in our namespaces; with privilege separation it runs as a user of
// its own.
RequestResult SignalManager(int signal) {
  const auto entry = Sockets().Entries().find("pid");
  if (entry == Sockets().Entries().end() || entry->second.type != S_IFREG || entry->second.owner != 0)
    return RequestResult::kNotSupported;
  const auto text = ReadFile(Sockets().PathOf("pid"), 64);
  const auto pid = text ? ParseDecimal(text->data.substr(0, text->data.find('\n'))) : std::nullopt;
  if (!pid || *pid > INT32_MAX || !IsOurClientProcess(static_cast<pid_t>(*pid), {"/usr/sbin/dhcpcd", "/sbin/dhcpcd"}))
    return RequestResult::kNotSupported;
  return kill(static_cast<pid_t>(*pid), signal) == 0 ? RequestResult::kAsked : RequestResult::kFailed;
}

class Dhcpcd : public DhcpClient {
 public:
  std::string_view Name() const override { return "dhcpcd"; }

  std::unique_ptr<LeaseLookup> Look() const override { return std::make_unique<Lookup>(); }

  RequestResult Renew(const Adapter& adapter, const Lease& hold, const std::optional<Command>& again,
                      Deadline deadline) const override {
    const auto program = SystemProgram("dhcpcd");
    if (!program) return RequestResult::kNotSupported;
    const std::string& name = adapter.link.name;
    const auto daemon = DaemonFor(name, Sockets().Entries());
    // A manager renews every lease it holds in place on SIGUSR1: its control
    // socket would do it for one interface, but dhcpcd 9.4 with privilege
    // separation takes one command there in its life and no other after.
    if (daemon && daemon->manager && hold.Held()) return SignalManager(SIGUSR1);
    // A daemon renews a lease it holds in place (-N); one that holds none,
    // or a manager that let the interface go, starts on it again (-n).
    if (daemon) return FromRun(Run(With(*program, daemon->flags, {hold.Held() ? "-N" : "-n"}, name), Remaining(deadline)));
    // The release ended the interface's daemon: a new one, started as
    // before. It stays in the foreground until it has a lease, so one that
    // gets none by the deadline is ended with its process group.
    return FromRun(Run(again ? *again : With(*program, {"-4"}, {}, name), Remaining(deadline)));
  }

  RequestResult Release(const Adapter& adapter, const Lease&, std::optional<Command>& again,
                        Deadline deadline) const override {
    const auto program = SystemProgram("dhcpcd");
    const std::string& name = adapter.link.name;
    const auto daemon = DaemonFor(name, Sockets().Entries());
    if (!program || !daemon) return RequestResult::kNotSupported;
    again = With(*program, daemon->flags, {}, name);
    if (!daemon->manager) return FromRun(Run(With(*program, daemon->flags, {"-k"}, name), Remaining(deadline)));
    // dhcpcd's command line sends a release as a signal, which a manager
    // takes for all of its interfaces; on its control socket it releases
    // the one named.
    Command arguments{"dhcpcd"};
    arguments.insert(arguments.end(), daemon->flags.begin(), daemon->flags.end());
    arguments.insert(arguments.end(), {"-k", name});
    return SendControl(std::string(kRunFolder) + "/sock", arguments, deadline);
  }
};

}  // namespace

const DhcpClient& Client() {
  static const Dhcpcd client;
  return client;
}

}  // namespace dev::net::dhcpcd
