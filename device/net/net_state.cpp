#include "device/net/net_state.h"

#include <utility>

namespace dev::net {
namespace {

std::unique_ptr<State>& Held() {
  static std::unique_ptr<State> state;
  return state;
}

}  // namespace

State::State(SystemRoots r, CommandRunner run)
    : roots(std::move(r)), runner(std::move(run)), bus(roots), clients(MakeClients(context)) {}

CommandRunner State::DefaultRunner() {
  return [](const Command& command, std::chrono::milliseconds limit) { return RunCommand(command, limit); };
}

State& Current() {
  auto& state = Held();
  if (!state) state = std::make_unique<State>();
  return *state;
}

void ResetForTest(SystemRoots roots, CommandRunner runner) {
  Held() = std::make_unique<State>(std::move(roots), std::move(runner));
}

}  // namespace dev::net
