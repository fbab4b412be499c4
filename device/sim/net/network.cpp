// The one simulated device: its reset, its logs and the route of process
// starts into the start log.
#include "device/sim/net/network.h"

#include "device/core/process_hooks.h"

namespace dev::sim {

void Network::Reset() {
  *this = Network();
  RouteProcessStarts();
}

void Network::RouteProcessStarts() {
  dev::core::process::SetStartObserver([this](std::u16string application, std::u16string commandLine) {
    starts_.push_back({std::move(application), std::move(commandLine)});
  });
}

bool Network::SessionClosed() {
  if (openSessions_ == 0) return false;
  --openSessions_;
  return true;
}

Network& TheNetwork() {
  static Network network;
  static const bool routed = (network.RouteProcessStarts(), true);
  (void)routed;
  return network;
}

namespace {
// A binary that links the simulated device never starts a real program,
// even before a test first touches the network.
const bool kRoutedAtStart = (TheNetwork(), true);
}  // namespace

}  // namespace dev::sim
