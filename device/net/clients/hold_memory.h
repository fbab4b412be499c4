// Which client held an adapter's lease before a release, and what gets
// the lease again: so that Renew after Release asks the same client, and
// the adapter still reads as one a DHCP client manages, until the lease is
// back. Kept for this user and network namespace from one run to the next
// in the releases file (released_file.h), read again whenever another run
// has changed it; in memory alone where there is no such file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/net/clients/released_file.h"
#include "device/net/system_roots.h"

namespace dev::net {

// The boot and network namespace releases are remembered for, by their
// identities (the kernel's boot id, the namespace's cookie).
std::string ReleasesScope(const SystemRoots& roots);

class HoldMemory {
 public:
  explicit HoldMemory(const SystemRoots& roots) : roots_(roots) {}

  // The release, in place of any earlier one of the same index; releases
  // of interfaces no longer there (stillThere says) are dropped.
  using StillThere = std::function<bool(uint32_t index, const std::string& interface)>;
  void Remember(Released release, const StillThere& stillThere);

  // The lease is back.
  void Forget(uint32_t index, const std::string& interface);

  // Drops the releases of interfaces no longer there.
  void DropGone(const StillThere& stillThere);

  // Whether every release remembered was made before the time (seconds
  // since 1970 GMT): by the releases file's time of change, or the last
  // release made here where there is no file.
  bool ReleasedBefore(int64_t time) const;

  // What was remembered for the adapter, if the index still names the same
  // interface (an interface index is not given again within one boot).
  std::optional<Released> Remembered(uint32_t index, const std::string& interface);

  // Reads the releases file again where another run has changed it since;
  // whether what is remembered may have changed by that.
  bool TakeInTheFile();
  // The same as Remembered, as the file was last taken in: for a search
  // over every adapter, which takes it in once.
  std::optional<Released> RememberedAsTakenIn(uint32_t index, const std::string& interface) const;

 private:
  // The releases file, once found; made only to be written.
  std::optional<std::string> File(bool make);
  void Keep();

  const SystemRoots& roots_;
  std::optional<std::string> path_;
  std::optional<std::string> scope_;
  std::vector<Released> releases_;
  std::optional<FileIdentity> seen_;  // of the file as last read or written
  int64_t lastReleased_ = 0;           // here, where there is no file
};

}  // namespace dev::net
