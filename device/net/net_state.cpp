#include "device/net/net_state.h"

#include <signal.h>

#include <utility>

namespace dev::net {
namespace {

std::unique_ptr<State>& Held() {
  static std::unique_ptr<State> state;
  return state;
}

}  // namespace

State::State(SystemRoots r, CommandRunner run, SignalSender send)
    : roots(std::move(r)), runner(std::move(run)), signals(std::move(send)), bus(roots), clients(MakeClients(context)) {}

CommandRunner State::DefaultRunner() {
  return [](const Command& command, std::chrono::milliseconds limit) { return RunCommand(command, limit); };
}

SignalSender State::DefaultSignals() {
  return [](pid_t pid, int signal) { return kill(pid, signal) == 0; };
}

State& Current() {
  auto& state = Held();
  if (!state) state = std::make_unique<State>();
  return *state;
}

void ResetForTest(SystemRoots roots, CommandRunner runner, SignalSender signals) {
  Held() = std::make_unique<State>(std::move(roots), std::move(runner), std::move(signals));
}

}  // namespace dev::net
