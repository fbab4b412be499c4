#include "device/net/clients/watched_folder.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "device/core/trace.h"

namespace dev::net {
namespace {

constexpr uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                              IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Whatever makes the events so far no guide to the folder.
constexpr uint32_t kLost = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

}  // namespace

Watches::~Watches() {
  if (inotify_ >= 0) close(inotify_);
}

int Watches::Add(WatchedFolder& folder, const std::string& path) {
  if (looks_ == Looks::kOnce) return kNoWatch;
  if (inotify_ < 0) inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) {
    core::Trace("net: no inotify instance, ", core::Errno{errno}, ": ", path, " listed on every look");
    return kNoWatch;
  }
  const int watch = inotify_add_watch(inotify_, path.c_str(), kChanges);
  if (watch < 0 && (errno == ENOENT || errno == ENOTDIR)) return kNoFolder;
  if (watch < 0) {
    core::Trace("net: no watch on ", path, ", ", core::Errno{errno}, ": listed on every look");
    return kNoWatch;
  }
  folders_[watch] = &folder;
  return watch;
}

void Watches::Remove(int watch) {
  // Events of the old watch still queued name no folder now: a new watch
  // gets a descriptor of its own.
  inotify_rm_watch(inotify_, watch);
  folders_.erase(watch);
}

void Watches::TakeEvents() {
  if (inotify_ < 0) return;
  alignas(inotify_event) char buf[4096];
  for (;;) {
    const ssize_t n = read(inotify_, buf, sizeof buf);
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) {
        core::Trace("net: inotify's queue overflowed: every folder listed again");
        for (auto& [watch, folder] : folders_) folder->lost_ = true;
        continue;
      }
      const auto folder = folders_.find(e->wd);
      if (folder == folders_.end()) continue;
      if (e->mask & kLost) folder->second->lost_ = true;
      if (e->len > 0) folder->second->changed_.insert(e->name);
    }
  }
}

WatchedFolder::WatchedFolder(Watches& watches, std::string path) : watches_(watches), path_(std::move(path)) {}

WatchedFolder::~WatchedFolder() {
  if (watch_ >= 0) watches_.Forget(watch_);
}

void WatchedFolder::Watch() { watch_ = watches_.Add(*this, path_); }

void WatchedFolder::Unwatch() {
  if (watch_ >= 0) watches_.Remove(watch_);
  watch_ = Watches::kNoWatch;
}

const std::unordered_map<std::string, FolderEntry>& WatchedFolder::Entries() {
  if (listed_ && watches_.looks_ == Looks::kOnce) return entries_;
  if (watch_ < 0) {
    Watch();  // before the listing, so that no change falls between them
    Relist();
    return entries_;
  }
  watches_.TakeEvents();
  if (lost_) {
    Unwatch();
    Watch();
    Relist();
  } else if (!changed_.empty()) {
    for (const std::string& name : changed_) LookAgain(name);
    changed_.clear();
    ++changes_;
  }
  return entries_;
}

bool WatchedFolder::ChangedSinceAsked() {
  Entries();
  const bool changed = asked_ != changes_;
  asked_ = changes_;
  return changed;
}

// A folder that cannot be watched is listed at every look (one that is not
// there at all, looked for): only a listing that differs counts as a
// change.
void WatchedFolder::Relist() {
  changed_.clear();
  lost_ = false;
  std::unordered_map<std::string, FolderEntry> before = std::move(entries_);
  entries_.clear();
  if (watch_ != Watches::kNoFolder)
    for (const std::string& name : ListDirectory(path_)) LookAgain(name);
  if (!listed_ || entries_ != before) ++changes_;
  listed_ = true;
}

void WatchedFolder::LookAgain(const std::string& name) {
  struct stat st;
  if (lstat(PathOf(name).c_str(), &st) != 0) {
    entries_.erase(name);
    return;
  }
  entries_[name] = FolderEntry{st.st_mode & S_IFMT, st.st_uid, StatusOf(st)};
}

}  // namespace dev::net
