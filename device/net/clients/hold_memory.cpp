/*
 * Keeps a short list of released leases in step with a file that other runs may also write.
 * Changes first take in a file whose identity differs from the one last seen, then write the whole
 * list back, so they build on what another run left. That order also matters because taking in the
 * file sets the scope that writing needs.
 */
#include "device/net/clients/hold_memory.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "device/core/namespaces.h"
#include "device/core/trace.h"
#include "device/net/files.h"
#include "device/net/text_tables.h"

namespace dev::net {

// A boot id of ab12 and a cookie of 4097 give "ab12 net 4097"; a part that can't be read is left
// out.
std::string ReleasesScope(const SystemRoots& roots) {
  // Interface indexes name interfaces of one network namespace in one
  // boot: another namespace that took this one's inode (a claim's name)
  // after it was gone has interfaces of its own.
  std::string scope;
  if (const auto f = ReadFile(roots.proc + "/sys/kernel/random/boot_id", 64))
    if (const auto words = Words(f->data); !words.empty()) scope = words[0];
  if (const auto cookie = core::NetworkNamespaceCookie()) scope += " net " + std::to_string(*cookie);
  return scope;
}

std::optional<std::string> HoldMemory::File(bool make) {
  if (!path_ && roots_.releasesFile) path_ = roots_.releasesFile(make);
  return path_;
}

bool HoldMemory::TakeInTheFile() {
  // Set ahead of the early returns, since Keep uses it even when no file exists yet.
  if (!scope_) scope_ = ReleasesScope(roots_);
  if (!File(false)) return false;
  const auto status = StatRegularFile(*path_);
  if (!status) {
    // Gone: another run left no release to remember.
    if (!std::exchange(seen_, std::nullopt)) return false;
    releases_.clear();
    return true;
  }
  if (seen_ == status->identity) return false;
  // Noted before reading, so a file that turns out unreadable or of another scope isn't read again
  // until it changes.
  seen_ = status->identity;
  releases_.clear();
  const auto f = ReadReleasedFile(*path_, roots_.user);
  if (!f) return true;
  if (auto read = ReadReleasedText(f->data, *scope_)) {
    releases_ = std::move(*read);
  } else {
    core::Trace("net: releases: ", *path_, " is not whole, or of another boot or namespace: nothing remembered");
  }
  return true;
}

void HoldMemory::Keep() {
  // Taking over the identity of the file just written keeps the next TakeInTheFile from reading
  // our own change back.
  if (File(true))
    if (const auto written = WriteReleasedFile(*path_, ReleasedText(*scope_, releases_))) seen_ = written;
}

void HoldMemory::Remember(Released release, const StillThere& stillThere) {
  TakeInTheFile();
  std::erase_if(releases_, [&](const Released& r) { return r.index == release.index || !stillThere(r.index, r.interface); });
  releases_.push_back(std::move(release));
  // New releases go to the end, so the first one is the oldest and makes room.
  if (releases_.size() > kReleasedEntries) releases_.erase(releases_.begin());
  lastReleased_ = std::time(nullptr);
  Keep();
}

void HoldMemory::DropGone(const StillThere& stillThere) {
  TakeInTheFile();
  if (std::erase_if(releases_, [&](const Released& r) { return !stillThere(r.index, r.interface); }) > 0) Keep();
}

// A release at second 100 counts as before 101 but not before 100.
bool HoldMemory::ReleasedBefore(int64_t time) const {
  // Times of change are in whole seconds and more: one second later is
  // surely later.
  return time > (seen_ ? seen_->modifiedSeconds : lastReleased_);
}

void HoldMemory::Forget(uint32_t index, const std::string& interface) {
  TakeInTheFile();
  if (std::erase_if(releases_, [&](const Released& r) { return r.index == index && r.interface == interface; }) > 0)
    Keep();
}

std::optional<Released> HoldMemory::Remembered(uint32_t index, const std::string& interface) {
  TakeInTheFile();
  return RememberedAsTakenIn(index, interface);
}

// Index and name must both match, so an interface renamed since its release isn't found.
std::optional<Released> HoldMemory::RememberedAsTakenIn(uint32_t index, const std::string& interface) const {
  const auto found = std::find_if(releases_.begin(), releases_.end(),
                                  [&](const Released& r) { return r.index == index && r.interface == interface; });
  if (found == releases_.end()) return std::nullopt;
  return *found;
}

}  // namespace dev::net
