/*
 * Keeps the process's one State behind a function-local static and only ever swaps it whole.
 * Current makes a default State, which looks at every query, when it finds none; LookOnce,
 * FollowWithoutIpv6 and ResetForTest each put a new one in its place. A reference got from Current
 * is therefore good only until the next replacement.
 */
#include "device/net/net_state.h"

#include <signal.h>

#include <utility>

#include "device/net/link_switch.h"

namespace dev::net {
namespace {

std::unique_ptr<State>& Held() {
  static std::unique_ptr<State> state;
  return state;
}

}  // namespace

// Members are initialised in the order the header declares them, so the context's referents all
// stand before MakeClients gets it. bus(roots) reads the member: r has been moved from by then.
State::State(SystemRoots r, CommandRunner run, SignalSender send, LinkSwitch switchLink, Looks l, TableScope scope)
    : looks(l),
      roots(std::move(r)),
      runner(std::move(run)),
      signals(std::move(send)),
      links(std::move(switchLink)),
      bus(roots),
      mirror(l, std::move(scope)),
      clients(MakeClients(context)) {}

CommandRunner State::DefaultRunner() {
  return [](const Command& command, std::chrono::milliseconds limit) { return RunCommand(command, limit); };
}

SignalSender State::DefaultSignals() {
  return [](pid_t pid, int signal) { return kill(pid, signal) == 0; };
}

LinkSwitch State::DefaultLinks() { return SetLinkUp; }

State& Current() {
  auto& state = Held();
  if (!state) state = std::make_unique<State>();
  return *state;
}

void LookOnce(std::string_view onlyLink, bool ipv6) {
  Held() = std::make_unique<State>(SystemRoots::OfThisSystem(), State::DefaultRunner(), State::DefaultSignals(),
                                   State::DefaultLinks(), Looks::kOnce, TableScope{std::string(onlyLink), ipv6});
}

void FollowWithoutIpv6() {
  Held() = std::make_unique<State>(SystemRoots::OfThisSystem(), State::DefaultRunner(), State::DefaultSignals(),
                                   State::DefaultLinks(), Looks::kEveryQuery, TableScope{{}, false});
}

void ResetForTest(SystemRoots roots, CommandRunner runner, SignalSender signals, LinkSwitch links, Looks looks,
                  TableScope scope) {
  Held() = std::make_unique<State>(std::move(roots), std::move(runner), std::move(signals), std::move(links), looks,
                                   std::move(scope));
}

}  // namespace dev::net
