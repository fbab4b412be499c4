// udhcpc: the daemon that serves an interface, and its signals. It keeps
// no lease record, so a lease is only what the kernel shows: the address
// its script set (the mask and gateway come from the kernel as for every
// adapter); no server, WINS servers or times are known, and none is made
// up. Its script may set the address without a lifetime (Debian's uses
// ifconfig), so the kernel's lifetimes tell nothing either.
#include "device/net/clients/udhcpc/udhcpc.h"

#include <signal.h>

#include <algorithm>

#include "device/net/adapter.h"
#include "device/net/clients/client.h"
#include "device/net/clients/watched_folder.h"

namespace dev::net::udhcpc {
namespace {

std::optional<Running> ServingIn(const std::vector<Running>& running, const std::string& interface) {
  const auto r = std::find_if(running.begin(), running.end(), [&](const Running& d) { return d.interface == interface; });
  if (r == running.end()) return std::nullopt;
  return *r;
}

class Udhcpc : public DhcpClient {
 public:
  explicit Udhcpc(const ClientContext& context) : context_(context), run_(context.watches, context.roots.run) {}

  std::string_view Name() const override { return "udhcpc"; }
  // Its own time for a lease: its defaults (3 discovers 3 s apart), or as
  // the daemon serving the adapter was started (-t, -T).
  std::chrono::milliseconds TimeLimit() const override { return Arguments().TimeLimit(); }
  std::chrono::milliseconds TimeLimitOn(const Adapter& adapter) override {
    const auto running = ServingIn(RunningClients(context_.roots, run_), adapter.link.name);
    return running ? running->timeLimit : TimeLimit();
  }
  // Its lease is no more than an address the adapter has: an address set
  // otherwise (a static one beside it) outlasts its release.
  bool HoldShowsRelease() const override { return false; }
  std::unique_ptr<LeaseLookup> StartLookup() override;
  // Its daemons are named by the pid files in the run folder: a change
  // there, or a daemon of the last look gone since, may change a hold.
  bool MayHaveChanged() override {
    const bool folder = run_.ChangedSinceAsked();
    std::vector<Running> running = RunningClients(context_.roots, run_);
    const bool same = running == running_;
    running_ = std::move(running);
    return folder || !same;
  }

  // Renews a lease it holds; with none (released, or still asking), asks
  // for one at once.
  RequestResult Renew(const Adapter& adapter, const DhcpHold&, const std::optional<Command>&, Deadline) override {
    return Send(adapter, SIGUSR1);
  }

  RequestResult Release(const Adapter& adapter, const DhcpHold&, std::optional<Command>&, Deadline) override {
    return Send(adapter, SIGUSR2);
  }

 private:
  friend class Lookup;

  RequestResult Send(const Adapter& adapter, int signal) {
    const auto running = ServingIn(RunningClients(context_.roots, run_), adapter.link.name);
    if (!running) return {RequestResult::kNotSupported, "no udhcpc of ours serves " + adapter.link.name};
    return context_.Signal(running->pidFile, "udhcpc", signal);
  }

  ClientContext context_;
  WatchedFolder run_;
  std::vector<Running> running_;  // when last asked
};

class Lookup : public LeaseLookup {
 public:
  explicit Lookup(Udhcpc& client) : client_(client), running_(RunningClients(client.context_.roots, client.run_)) {}

  DhcpHold HoldOn(const Adapter& adapter) override {
    if (running_.empty() || !ServingIn(running_, adapter.link.name)) return {};
    // The address the script set: the adapter's primary one.
    const Address* address = PrimaryAddress(adapter);
    if (!address) return DhcpHold::WithoutLease(client_);
    Lease lease;
    lease.address = address->address;
    return DhcpHold::Holding(client_, std::move(lease));
  }

 private:
  Udhcpc& client_;
  std::vector<Running> running_;
};

std::unique_ptr<LeaseLookup> Udhcpc::StartLookup() { return std::make_unique<Lookup>(*this); }

}  // namespace

std::unique_ptr<DhcpClient> MakeClient(const ClientContext& context) { return std::make_unique<Udhcpc>(context); }

}  // namespace dev::net::udhcpc
