// Folders of a client's records, looked at through inotify: a query reads
// the pending events (one read when nothing changed) and looks again only
// at the names they give. The kernel queues an event before the change
// that caused it returns, so a look is never older than the query. Every
// folder shares one inotify instance (Watches, one for the state). Where
// no watch can be set (the folder is missing, or inotify is out of
// watches) every query looks at every entry.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "device/net/files.h"

namespace dev::net {

struct FolderEntry {
  mode_t type = 0;  // S_IFREG, S_IFSOCK, ... of the entry itself, links not followed
  uid_t owner = 0;
  FileStatus status;
};

class WatchedFolder;

// The one inotify instance: each event read goes to the folder it is for,
// which takes it in at its next look.
class Watches {
 public:
  Watches() = default;
  ~Watches();
  Watches(const Watches&) = delete;
  Watches& operator=(const Watches&) = delete;

 private:
  friend class WatchedFolder;
  // The watch's descriptor, or -1.
  int Add(WatchedFolder& folder, const std::string& path);
  void Remove(int watch);
  void TakeEvents();

  int inotify_ = -1;
  std::unordered_map<int, WatchedFolder*> folders_;
};

class WatchedFolder {
 public:
  WatchedFolder(Watches& watches, std::string path);
  ~WatchedFolder();
  WatchedFolder(const WatchedFolder&) = delete;
  WatchedFolder& operator=(const WatchedFolder&) = delete;

  // The entries as they are now.
  const std::unordered_map<std::string, FolderEntry>& Entries();
  // Counts the looks that found a change (as of the last Entries()).
  uint64_t Changes() const { return changes_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

 private:
  friend class Watches;
  void Watch();
  void Unwatch();
  void Relist();
  void LookAgain(const std::string& name);

  Watches& watches_;
  std::string path_;
  int watch_ = -1;
  // What the events read since the last look say.
  std::set<std::string> changed_;
  bool lost_ = false;  // they are no guide to the folder
  std::unordered_map<std::string, FolderEntry> entries_;
  uint64_t changes_ = 0;
};

// What was made of each regular file of a folder, made again only when the
// file is another one or has changed.
template <typename Made>
class MadeOfFiles {
 public:
  const Made& Get(const std::string& name, const FolderEntry& entry, const std::function<Made()>& make) {
    auto& kept = kept_[name];
    if (!kept.first || *kept.first != entry.status.identity) kept = {entry.status.identity, make()};
    return kept.second;
  }
  // Lets go of files no longer in the folder, once after each change.
  void KeepOnly(const WatchedFolder& folder, const std::unordered_map<std::string, FolderEntry>& entries) {
    if (seen_ == folder.Changes()) return;
    seen_ = folder.Changes();
    std::erase_if(kept_, [&](const auto& k) { return !entries.contains(k.first); });
  }

 private:
  std::unordered_map<std::string, std::pair<std::optional<FileIdentity>, Made>> kept_;
  std::optional<uint64_t> seen_;
};

}  // namespace dev::net
