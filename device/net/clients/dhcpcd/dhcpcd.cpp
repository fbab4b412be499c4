// dhcpcd: where its leases and its daemons are, how any user reads a
// lease, and its renew and release requests.
#include "device/net/clients/dhcpcd/dhcpcd.h"

#include <sys/stat.h>

#include <algorithm>

#include "device/net/adapters.h"
#include "device/net/clients/client.h"
#include "device/net/clients/dhcpcd/control.h"
#include "device/net/clients/watched_folder.h"
#include "platform/iphelper.h"

namespace dev::net::dhcpcd {
namespace {

constexpr const char* kLeaseFolder = "/var/lib/dhcpcd";
constexpr const char* kRunFolder = "/run/dhcpcd";
// A daemon answers at once; a hung one must hold neither the list nor a
// request up.
constexpr std::chrono::seconds kAnswerLimit{2};

WatchedFolder& Leases() {
  static WatchedFolder folder(kLeaseFolder);
  return folder;
}

WatchedFolder& Sockets() {
  static WatchedFolder folder(kRunFolder);
  return folder;
}

// A daemon that serves the interface, the socket any user may ask it on,
// and the address-family flags dhcpcd's own command line finds it by: a
// daemon's sockets are named after the flags it was started with
// (IF-4.sock, IF-4.unpriv.sock), a manager's are sock and unpriv.sock.
struct Daemon {
  bool manager = false;
  std::optional<std::string> unprivileged;
  Command flags;
};

std::optional<Daemon> DaemonFor(const std::string& interface, const std::unordered_map<std::string, FolderEntry>& sockets) {
  const auto rootSocket = [&](const std::string& name) {
    const auto e = sockets.find(name);
    return e != sockets.end() && e->second.type == S_IFSOCK && e->second.owner == 0;
  };
  const auto daemon = [&](bool manager, const std::string& unprivileged, Command flags) {
    return Daemon{manager, rootSocket(unprivileged) ? std::optional(unprivileged) : std::nullopt, std::move(flags)};
  };
  if (rootSocket(interface + ".sock")) return daemon(false, interface + ".unpriv.sock", {});
  if (rootSocket(interface + "-4.sock")) return daemon(false, interface + "-4.unpriv.sock", {"-4"});
  if (rootSocket("sock")) return daemon(true, "unpriv.sock", {});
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
  if (!daemon || !daemon->unprivileged || !IsPlainArgument(interface)) return std::nullopt;
  const auto frames = Ask(Sockets().PathOf(*daemon->unprivileged), {"dhcpcd", "-4", "-U", interface}, Asking::kDump,
                          std::chrono::steady_clock::now() + kAnswerLimit);
  return frames ? ParseDump(*frames, entry.status.modified) : std::nullopt;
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

// A request to a manager for the one interface, on its control socket:
// dhcpcd's command line has none (its -k IF looks for a daemon of the
// interface's own, and its -n IF and -N IF leave a manager with privilege
// separation refusing all later requests). Without -4, which a manager
// would keep as the interface's options from then on.
RequestResult AskManager(Command request, Deadline deadline) {
  const auto limit = std::min(deadline, std::chrono::steady_clock::now() + kAnswerLimit);
  request.insert(request.begin(), "dhcpcd");
  return Ask(Sockets().PathOf("sock"), request, Asking::kAction, limit) ? RequestResult::kAsked
                                                                       : RequestResult::kFailed;
}

// -n IF: a manager (dhcpcd 9.4) looks for the interfaces it names from the
// word where its own command line's options ended, not the request's, and
// takes a request that names none there for all of its interfaces. So the
// interface stands in every place up to past the end of any manager's
// command line; once is enough where the manager looks right.
Command Restart(const std::string& interface) {
  constexpr size_t kPlaces = 32;  // a request stays well within the manager's read of 1 KiB
  Command request{"-n"};
  request.insert(request.end(), kPlaces, interface);
  return request;
}

class Dhcpcd : public DhcpClient {
 public:
  std::string_view Name() const override { return "dhcpcd"; }

  std::unique_ptr<LeaseLookup> Look() const override { return std::make_unique<Lookup>(); }

  RequestResult Renew(const Adapter& adapter, const Lease& hold, const std::optional<Command>& again,
                      Deadline deadline) const override {
    const std::string& name = adapter.link.name;
    const auto daemon = DaemonFor(name, Sockets().Entries());
    // A daemon renews a lease it holds in place (-N); one that holds none,
    // or a manager that let the interface go, starts on it again (-n).
    if (daemon && daemon->manager) return AskManager(hold.Held() ? Command{"-N", name} : Restart(name), deadline);
    const auto program = SystemProgram("dhcpcd");
    if (!program) return RequestResult::kNotSupported;
    // dhcpcd's command line signals a daemon of the interface's own.
    if (daemon)
      return FromRun(Run(With(*program, daemon->flags, {hold.Held() ? "-N" : "-n"}, name), Remaining(deadline)));
    // The release ended the interface's daemon: a new one, started as
    // before. It stays in the foreground until it has a lease, so one that
    // gets none by the deadline is ended with its process group.
    return FromRun(Run(again ? *again : With(*program, {"-4"}, {}, name), Remaining(deadline)));
  }

  RequestResult Release(const Adapter& adapter, const Lease&, std::optional<Command>& again,
                        Deadline deadline) const override {
    const std::string& name = adapter.link.name;
    const auto daemon = DaemonFor(name, Sockets().Entries());
    if (!daemon) return RequestResult::kNotSupported;
    // A manager lets the interface go and serves the others on.
    if (daemon->manager) return AskManager({"-k", name}, deadline);
    const auto program = SystemProgram("dhcpcd");
    if (!program) return RequestResult::kNotSupported;
    // A daemon of the interface's own releases and ends.
    again = With(*program, daemon->flags, {}, name);
    return FromRun(Run(With(*program, daemon->flags, {"-k"}, name), Remaining(deadline)));
  }
};

}  // namespace

const DhcpClient& Client() {
  static const Dhcpcd client;
  return client;
}

}  // namespace dev::net::dhcpcd
