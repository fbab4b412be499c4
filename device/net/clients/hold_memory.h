// Which client held an adapter's lease before this run released it, and
// what gets the lease again: so that Renew after Release asks the same
// kind of client, and the adapter still reads as one a DHCP client
// manages, for the rest of the run.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "device/net/client_command.h"

namespace dev::net {

class DhcpClient;

struct RememberedHold {
  DhcpClient* client = nullptr;
  std::optional<Command> again;
};

class HoldMemory {
 public:
  void RememberRelease(uint32_t index, const std::string& interface, DhcpClient& client, std::optional<Command> again);

  // What was remembered for the adapter, if the index still names the same
  // interface.
  const RememberedHold* Remembered(uint32_t index, const std::string& interface) const;

 private:
  struct Entry {
    std::string interface;
    RememberedHold hold;
  };
  std::map<uint32_t, Entry> holds_;
};

}  // namespace dev::net
