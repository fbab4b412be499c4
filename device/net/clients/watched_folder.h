// Folders of a client's records, looked at through inotify: a query reads
// the pending events (one read when nothing changed) and looks again only
// at the names they give. The kernel queues an event before the change
// that caused it returns, so a look is never older than the query. Every
// folder shares one inotify instance (Watches, one for the state). Where
// no watch can be set (the folder is missing, or inotify is out of
// watches) every query looks at every entry. A state that looks once
// (look_rate.h) lists each folder at its first query only, with no instance.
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
#include "device/net/look_rate.h"

namespace dev::net {

struct FolderEntry {
  mode_t type = 0;  // S_IFREG, S_IFSOCK, ... of the entry itself, links not followed
  uid_t owner = 0;
  FileStatus status;
  bool operator==(const FolderEntry&) const = default;
};

class WatchedFolder;

// The one inotify instance: each event read goes to the folder it is for,
// which takes it in at its next look.
class Watches {
 public:
  explicit Watches(Looks looks = Looks::kEveryQuery) : looks_(looks) {}
  // Closing the instance removes every watch at once; removing them one by
  // one waits for the kernel each time.
  ~Watches();
  Watches(const Watches&) = delete;
  Watches& operator=(const Watches&) = delete;

 private:
  friend class WatchedFolder;
  static constexpr int kNoWatch = -1;
  static constexpr int kNoFolder = -2;  // nothing there to watch or list
  // The watch's descriptor, or one of those.
  int Add(WatchedFolder& folder, const std::string& path);
  void Remove(int watch);
  // A folder that goes leaves its watch to the instance's end.
  void Forget(int watch) { folders_.erase(watch); }
  void TakeEvents();

  const Looks looks_;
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
  // Whether the entries may have changed since this was last asked (as
  // they are now: it looks first); true when it is first asked.
  bool ChangedSinceAsked();
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

 private:
  friend class Watches;
  void Watch();
  void Unwatch();
  void Relist();
  void LookAgain(const std::string& name);

  Watches& watches_;
  std::string path_;
  bool listed_ = false;
  int watch_ = Watches::kNoWatch;
  // What the events read since the last look say.
  std::set<std::string> changed_;
  bool lost_ = false;  // they are no guide to the folder
  std::unordered_map<std::string, FolderEntry> entries_;
  uint64_t changes_ = 0;
  std::optional<uint64_t> asked_;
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
