// dhcpcd: where its leases and its daemons are, how any user reads a
// lease, and its renew and release requests.
#include "device/net/clients/dhcpcd/dhcpcd.h"

#include <sys/stat.h>

#include <algorithm>

#include "device/net/adapter.h"
#include "device/net/clients/client.h"
#include "device/net/clients/dhcpcd/control.h"
#include "platform/iphelper.h"

namespace dev::net::dhcpcd {
namespace {

// A daemon answers at once; a hung one must hold neither the list nor a
// request up.
constexpr std::chrono::seconds kAnswerLimit{2};
// dhcpcd's own time-out for a lease, its `timeout` when its configuration
// sets none.
constexpr std::chrono::seconds kDhcpcdTimeout{30};

using Entries = std::unordered_map<std::string, FolderEntry>;

Command With(const std::string& program, const Command& flags, std::initializer_list<const char*> rest,
             const std::string& interface) {
  Command c{program};
  c.insert(c.end(), flags.begin(), flags.end());
  c.insert(c.end(), rest.begin(), rest.end());
  c.push_back(interface);
  return c;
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
  explicit Dhcpcd(const ClientContext& context)
      : context_(context),
        leases_(context.watches, context.roots.varLib + "/dhcpcd"),
        sockets_(context.watches, context.roots.run + "/dhcpcd") {}

  std::string_view Name() const override { return "dhcpcd"; }
  std::chrono::milliseconds TimeLimit() const override { return kDhcpcdTimeout; }
  std::unique_ptr<LeaseLookup> StartLookup() override;
  // Its folders tell: a daemon's answer for a user changes with the lease
  // file it reads, which is in them.
  bool MayHaveChanged() override {
    const bool leases = leases_.ChangedSinceAsked();
    return sockets_.ChangedSinceAsked() || leases;
  }

  RequestResult Renew(const Adapter& adapter, const DhcpHold& hold, const std::optional<Command>& again,
                      Deadline deadline) override {
    const std::string& name = adapter.link.name;
    const bool held = hold.state == LeaseState::kHeld;
    const auto daemon = DaemonFor(name, sockets_.Entries(), context_.roots.systemUser);
    // A daemon renews a lease it holds in place (-N); one that holds none,
    // or a manager that let the interface go, starts on it again (-n).
    if (daemon && daemon->manager) return AskManager(held ? Command{"-N", name} : Restart(name), deadline);
    const auto program = context_.Program("dhcpcd");
    if (!program) return RequestResult::kNotSupported;
    // dhcpcd's command line signals a daemon of the interface's own.
    if (daemon) return context_.Run(With(*program, daemon->flags, {held ? "-N" : "-n"}, name), deadline);
    // The release ended the interface's daemon: a new one, started as
    // before, in the background at once (-b): it gets its lease (after
    // probing the address, seconds) while the request waits for it, and
    // goes on asking when the user stops waiting.
    Command start = again && IsRestart(*again, name) ? *again : With(*program, {"-4"}, {}, name);
    start.insert(start.begin() + 1, "-b");
    return context_.Run(start, deadline);
  }

  RequestResult Release(const Adapter& adapter, const DhcpHold&, std::optional<Command>& again,
                        Deadline deadline) override {
    const std::string& name = adapter.link.name;
    const auto daemon = DaemonFor(name, sockets_.Entries(), context_.roots.systemUser);
    if (!daemon) return RequestResult::kNotSupported;
    // A manager lets the interface go and serves the others on.
    if (daemon->manager) return AskManager({"-k", name}, deadline);
    const auto program = context_.Program("dhcpcd");
    if (!program) return RequestResult::kNotSupported;
    // A daemon of the interface's own releases and ends.
    again = With(*program, daemon->flags, {}, name);
    return context_.Run(With(*program, daemon->flags, {"-k"}, name), deadline);
  }

 private:
  friend class Lookup;

  // Whether the command is one a release of the interface's own daemon
  // leaves: the system's dhcpcd for the interface, with the daemon's flags.
  bool IsRestart(const Command& command, const std::string& interface) const {
    const auto program = context_.Program("dhcpcd");
    if (!program || !IsPlainArgument(interface)) return false;
    return command == With(*program, {}, {}, interface) || command == With(*program, {"-4"}, {}, interface);
  }

  // A request to a manager for the one interface, on its control socket:
  // dhcpcd's command line has none (its -k IF looks for a daemon of the
  // interface's own, and its -n IF and -N IF leave a manager with privilege
  // separation refusing all later requests). Without -4, which a manager
  // would keep as the interface's options from then on.
  RequestResult AskManager(Command request, Deadline deadline) const {
    const auto limit = std::min(deadline, std::chrono::steady_clock::now() + kAnswerLimit);
    request.insert(request.begin(), "dhcpcd");
    Answer answer = Ask(context_.roots, sockets_.PathOf("sock"), request, Asking::kAction, limit);
    return answer.frames ? RequestResult::kAsked : std::move(answer.failure);
  }

  // The lease file as root reads it, or as the daemon tells any user.
  std::optional<Lease> ReadLease(const std::string& file, const FolderEntry& entry, const std::string& interface,
                                 const std::optional<Daemon>& daemon) const {
    if (const auto f = ReadFile(leases_.PathOf(file), 1 << 16)) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(f->data.data());
      return ParseDhcpMessage({bytes, f->data.size()}, f->modified);
    }
    if (!daemon || !daemon->unprivileged || !IsPlainArgument(interface)) return std::nullopt;
    const auto answer = Ask(context_.roots, sockets_.PathOf(*daemon->unprivileged), {"dhcpcd", "-4", "-U", interface},
                            Asking::kDump, std::chrono::steady_clock::now() + kAnswerLimit);
    return answer.frames ? ParseDump(*answer.frames, entry.status.modified) : std::nullopt;
  }

  ClientContext context_;
  WatchedFolder leases_;
  WatchedFolder sockets_;
  MadeOfFiles<std::optional<Lease>> read_;
};

class Lookup : public LeaseLookup {
 public:
  explicit Lookup(Dhcpcd& client)
      : client_(client), sockets_(client.sockets_.Entries()), leases_(client.leases_.Entries()) {
    client.read_.KeepOnly(client.leases_, leases_);
  }

  DhcpHold HoldOn(const Adapter& adapter) override {
    if (sockets_.empty() && leases_.empty()) return {};
    const std::string& name = adapter.link.name;
    const auto daemon = DaemonFor(name, sockets_, client_.context_.roots.systemUser);
    // IF.lease, or IF-SSID.lease on a wireless link.
    if (auto lease = FromFile(adapter, name + ".lease", daemon)) return DhcpHold::Holding(client_, std::move(*lease));
    if (adapter.type == IF_TYPE_IEEE80211)
      for (const auto& [file, entry] : leases_)
        if (file.starts_with(name + "-") && file.ends_with(".lease"))
          if (auto lease = FromFile(adapter, file, daemon)) return DhcpHold::Holding(client_, std::move(*lease));
    if (daemon) return DhcpHold::WithoutLease(client_);
    return {};
  }

  // Its release ended the interface's own daemon: one started as it was
  // takes it back.
  bool TakesBack(const Adapter& adapter, const std::optional<Command>& again) override {
    return again && client_.IsRestart(*again, adapter.link.name);
  }

 private:
  // The lease in the file, when it is one for an address the adapter holds.
  std::optional<Lease> FromFile(const Adapter& adapter, const std::string& file, const std::optional<Daemon>& daemon) {
    const auto e = leases_.find(file);
    if (e == leases_.end() || e->second.type != S_IFREG) return std::nullopt;
    const auto& lease = client_.read_.Get(
        file, e->second, [&] { return client_.ReadLease(file, e->second, adapter.link.name, daemon); });
    if (!lease || !HoldsAddress(adapter, lease->address)) return std::nullopt;
    return lease;
  }

  Dhcpcd& client_;
  const Entries& sockets_;
  const Entries& leases_;
};

std::unique_ptr<LeaseLookup> Dhcpcd::StartLookup() { return std::make_unique<Lookup>(*this); }

}  // namespace

std::unique_ptr<DhcpClient> MakeClient(const ClientContext& context) { return std::make_unique<Dhcpcd>(context); }

}  // namespace dev::net::dhcpcd
