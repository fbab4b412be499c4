#include "device/net/clients/hold_memory.h"

#include <utility>

namespace dev::net {

void HoldMemory::RememberRelease(uint32_t index, const std::string& interface, DhcpClient& client,
                                 std::optional<Command> again) {
  holds_[index] = Entry{interface, RememberedHold{&client, std::move(again)}};
}

const RememberedHold* HoldMemory::Remembered(uint32_t index, const std::string& interface) const {
  const auto found = holds_.find(index);
  if (found == holds_.end() || found->second.interface != interface) return nullptr;
  return &found->second.hold;
}

}  // namespace dev::net
