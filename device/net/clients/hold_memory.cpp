#include "device/net/clients/hold_memory.h"

#include <map>
#include <utility>

namespace dev::net {
namespace {

struct Entry {
  std::string interface;
  RememberedHold hold;
};

std::map<uint32_t, Entry>& Holds() {
  static std::map<uint32_t, Entry> holds;
  return holds;
}

}  // namespace

void RememberRelease(uint32_t index, const std::string& interface, const DhcpClient& client,
                     std::optional<Command> again) {
  Holds()[index] = Entry{interface, RememberedHold{&client, std::move(again)}};
}

const RememberedHold* Remembered(uint32_t index, const std::string& interface) {
  const auto found = Holds().find(index);
  if (found == Holds().end() || found->second.interface != interface) return nullptr;
  return &found->second.hold;
}

}  // namespace dev::net
