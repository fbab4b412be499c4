#include "device/net/lease_requests.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "device/core/notice.h"
#include "device/core/trace.h"
#include "device/core/wait.h"
#include "device/net/lease_notice.h"
#include "device/net/lease_search.h"
#include "device/net/net_state.h"
#include "device/net/time_sum.h"

namespace dev::net {
namespace {

constexpr std::chrono::milliseconds kLookAgain{100};
// How long a client's settings of an adapter may take once its lease is
// there, at most.
constexpr std::chrono::milliseconds kSettleAtMost{1000};

DWORD CodeOf(RequestResult::Kind kind) {
  switch (kind) {
    case RequestResult::kAsked:
      return NO_ERROR;
    case RequestResult::kTimedOut:
      return ERROR_TIMEOUT;
    case RequestResult::kNotSupported:
      return ERROR_NOT_SUPPORTED;
    case RequestResult::kRefused:
    case RequestResult::kNotAuthorized:
      return ERROR_ACCESS_DENIED;
    case RequestResult::kStopped:
      return ERROR_CANCELLED;
    case RequestResult::kFailed:
      break;
  }
  return ERROR_GEN_FAILURE;
}

enum class Awaited { kShown, kNotShown, kStopped };

// When the kernel last had the address set with lifetimes, as a client sets
// its lease's address at each renewal; nothing when the adapter does not
// hold it so.
std::optional<uint32_t> SetAt(const std::optional<Adapter>& adapter, uint32_t address) {
  if (!adapter) return std::nullopt;
  for (const Address& a : adapter->addresses)
    if (a.address == address && a.haveLifetimes) return a.updatedCentiseconds;
  return std::nullopt;
}

// Whether an address the adapter held before is gone: what a release
// shows of a client whose hold tells no release (its lease an address).
bool AddressGone(const std::optional<Adapter>& before, const std::optional<Adapter>& now) {
  if (!before || !now) return true;
  return std::any_of(before->addresses.begin(), before->addresses.end(),
                     [&](const Address& a) { return !HoldsAddress(*now, a.address); });
}

// Renewed: a lease obtained later than the one held before. A lease is
// timed in whole seconds, so a renewal within the second the lease before
// was obtained in shows as its address set again. Released: no lease held
// any more; nothing held before, or an address gone, where the hold cannot
// tell (DhcpClient::HoldShowsRelease).
Awaited AwaitOutcome(State& net, DhcpClient& client, uint32_t index, const DhcpHold& before,
                     const std::optional<Adapter>& adapterBefore, LeaseRequest request, Deadline deadline,
                     const AdapterNow& adapterNow) {
  const bool sameSecondMayShow = before.state == LeaseState::kHeld && TimeSum(before.lease.obtained, 1) >= Clock::Now().now;
  const auto setBefore = SetAt(adapterBefore, before.lease.address);
  for (;;) {
    DhcpHold now;
    const std::optional<Adapter> adapter = adapterNow(index);
    if (adapter) now = LeaseSearch(net, client, Clock::Now()).HoldOf(*adapter);
    const bool held = now.state == LeaseState::kHeld;
    const auto setAgain = [&] {
      const auto setNow = SetAt(adapter, now.lease.address);
      return sameSecondMayShow && now.lease.obtained == before.lease.obtained && setBefore && setNow &&
             *setNow != *setBefore;
    };
    const bool released = client.HoldShowsRelease()
                              ? !held
                              : before.state != LeaseState::kHeld || AddressGone(adapterBefore, adapter);
    if (request == LeaseRequest::kRelease ? released
                                          : held && (before.state != LeaseState::kHeld ||
                                                     now.lease.obtained > before.lease.obtained || setAgain()))
      return Awaited::kShown;
    if (std::chrono::steady_clock::now() >= deadline) return Awaited::kNotShown;
    if (core::PauseUnlessStopped(std::min(deadline, std::chrono::steady_clock::now() + kLookAgain)))
      return Awaited::kStopped;
  }
}

// What a client sets on an adapter with its lease: the addresses and the
// default routes.
std::pair<std::vector<std::pair<uint32_t, uint8_t>>, std::vector<Gateway>> SetOn(const std::optional<Adapter>& a) {
  std::pair<std::vector<std::pair<uint32_t, uint8_t>>, std::vector<Gateway>> set;
  if (!a) return set;
  for (const Address& address : a->addresses) set.first.emplace_back(address.address, address.prefix);
  set.second = a->gateways;
  return set;
}

// A client sets the lease's address first and its routes after it (dhcpcd
// does so in two steps): the request ends once what it sets has stood
// still for a look, so that the fields show the whole of it.
void AwaitSettled(uint32_t index, const AdapterNow& adapterNow) {
  const auto until = std::chrono::steady_clock::now() + kSettleAtMost;
  for (auto last = SetOn(adapterNow(index)); std::chrono::steady_clock::now() < until;) {
    if (core::PauseUnlessStopped(std::min(until, std::chrono::steady_clock::now() + kLookAgain))) return;
    auto now = SetOn(adapterNow(index));
    if (now == last) return;
    last = std::move(now);
  }
}

// Tells the user what did not happen; the code to return.
DWORD Tell(const UnmetRequest& r, DWORD code) {
  core::notice::Post(NoticeOf(r));
  return code;
}

}  // namespace

DWORD RequestLease(State& net, uint32_t index, LeaseRequest request, const AdapterNow& adapterNow) {
  const char* verb = request == LeaseRequest::kRelease ? "release" : "renew";
  const std::optional<Adapter> adapter = adapterNow(index);
  if (!adapter) return Tell({Unmet::kGone, request, {}}, ERROR_INVALID_PARAMETER);
  const std::string& name = adapter->link.name;
  // A name that reads as an option is never handed to a client.
  if (!IsPlainArgument(name)) return Tell({Unmet::kOptionName, request, {}}, ERROR_INVALID_PARAMETER);
  const DhcpHold hold = LeaseSearch(net, Clock::Now()).HoldOf(*adapter);
  if (hold.state == LeaseState::kNotManaged) {
    core::Trace("net: ", verb, " ", name, ": no DHCP client manages it");
    return Tell({Unmet::kNotManaged, request, {}}, ERROR_NOT_SUPPORTED);
  }
  DhcpClient& client = *hold.client;
  const bool held = hold.state == LeaseState::kHeld;
  const auto limit = std::min<std::chrono::milliseconds>(client.TimeLimitOn(*adapter), kLongestWait);
  const auto waited = std::chrono::ceil<std::chrono::seconds>(limit);
  const Deadline deadline = std::chrono::steady_clock::now() + limit;
  const auto remembered = net.releases.Remembered(index, name);
  std::optional<Command> again =
      remembered && remembered->client == client.Name() ? remembered->again : std::nullopt;
  const RequestResult asked = request == LeaseRequest::kRelease ? client.Release(*adapter, hold, again, deadline)
                                                                : client.Renew(*adapter, hold, again, deadline);
  // Stopped while the client's own command ran: the client carries on
  // with the request as it does once it has taken it.
  const bool stopped = asked == RequestResult::kStopped;
  if (asked != RequestResult::kAsked && !stopped) {
    core::Trace("net: ", verb, " ", name, " by ", client.Name(), ": not done (code ", CodeOf(asked.kind), ")",
                asked.words.empty() ? "" : ": ", asked.words);
    return Tell({Unmet::kClientSaid, request, client.Name(), held, asked.kind}, CodeOf(asked.kind));
  }
  // A release its hold does not show stands until this renewal.
  if (request == LeaseRequest::kRenew && !client.HoldShowsRelease()) net.releases.Forget(index, name);
  if (request == LeaseRequest::kRelease) {
    const auto stillThere = [&](uint32_t i, const std::string& named) {
      const auto a = adapterNow(i);
      return a && a->link.name == named;
    };
    net.releases.Remember({index, name, std::string(client.Name()), std::move(again)}, stillThere);
  }
  net.records.Forget();
  const auto tellStopped = [&] {
    core::Trace("net: ", verb, " ", name, " by ", client.Name(), ": asked; the user stopped waiting");
    return Tell({Unmet::kStopped, request, client.Name(), held}, ERROR_CANCELLED);
  };
  if (stopped) return tellStopped();
  // A lease whose time the client tells no one (udhcpc's) shows no
  // renewal: once the client has the request, there is nothing to wait for.
  if (request == LeaseRequest::kRenew && held && hold.lease.obtained == 0) {
    core::Trace("net: renew ", name, " by ", client.Name(), ": asked; its lease tells no time to see the renewal by");
    return NO_ERROR;
  }
  switch (AwaitOutcome(net, client, index, hold, adapter, request, deadline, adapterNow)) {
    case Awaited::kShown:
      // The lease is back: nothing of its release is left to remember.
      if (request == LeaseRequest::kRenew) {
        net.releases.Forget(index, name);
        AwaitSettled(index, adapterNow);
        net.records.Forget();
      }
      return NO_ERROR;
    case Awaited::kStopped:
      return tellStopped();
    case Awaited::kNotShown:
      break;
  }
  core::Trace("net: ", verb, " ", name, " by ", client.Name(), ": asked, but no outcome in ", waited.count(), " s");
  return Tell({Unmet::kNoOutcome, request, client.Name(), held, RequestResult::kAsked, waited}, ERROR_TIMEOUT);
}

DWORD RefuseUnreadable(LeaseRequest request) {
  core::Trace("net: ", request == LeaseRequest::kRelease ? "release" : "renew", ": the adapters cannot be read");
  return Tell({Unmet::kUnreadable, request, {}}, ERROR_GEN_FAILURE);
}

}  // namespace dev::net
