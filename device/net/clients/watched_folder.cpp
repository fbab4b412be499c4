#include "device/net/clients/watched_folder.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <set>

namespace dev::net {
namespace {

constexpr uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                              IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Whatever makes the events so far no guide to the folder.
constexpr uint32_t kLost = IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

}  // namespace

WatchedFolder::WatchedFolder(std::string path) : path_(std::move(path)) {}

WatchedFolder::~WatchedFolder() {
  if (inotify_ >= 0) close(inotify_);
}

void WatchedFolder::Watch() {
  if (inotify_ < 0) inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ >= 0) watch_ = inotify_add_watch(inotify_, path_.c_str(), kChanges);
}

void WatchedFolder::Unwatch() {
  if (watch_ >= 0) inotify_rm_watch(inotify_, watch_);
  watch_ = -1;
  // Events of the old watch still queued mean nothing now.
  if (inotify_ >= 0) close(inotify_);
  inotify_ = -1;
}

const std::unordered_map<std::string, FolderEntry>& WatchedFolder::Entries() {
  if (watch_ < 0) {
    Watch();  // before the listing, so that no change falls between them
    Relist();
    return entries_;
  }
  alignas(inotify_event) char buf[4096];
  std::set<std::string> changed;
  bool lost = false;
  for (;;) {
    const ssize_t n = read(inotify_, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      if (e->mask & kLost) lost = true;
      if (e->len > 0) changed.insert(e->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  if (lost) {
    Unwatch();
    Watch();
    Relist();
  } else {
    for (const std::string& name : changed) LookAgain(name);
    if (!changed.empty()) ++changes_;
  }
  return entries_;
}

void WatchedFolder::Relist() {
  ++changes_;
  entries_.clear();
  for (const std::string& name : ListDirectory(path_)) LookAgain(name);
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
