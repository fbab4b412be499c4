// What this process holds open that a state of device/net may set up: its
// inotify instances and its netlink sockets subscribed to notifications.
#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace net_test {

// The inodes of the process's open descriptors whose link reads so
// ("anon_inode:inotify", "socket:[12345]" as "socket").
inline std::multiset<std::string> OpenHandles() {
  std::multiset<std::string> handles;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    std::string target = std::filesystem::read_symlink(fd.path(), ignored).string();
    handles.insert(target.starts_with("socket:[") ? target.substr(8, target.size() - 9) : target);
  }
  return handles;
}

inline int InotifyInstances() { return static_cast<int>(OpenHandles().count("anon_inode:inotify")); }

// Netlink sockets of this process that are subscribed to a group.
inline int SubscribedNetlinkSockets() {
  const std::multiset<std::string> handles = OpenHandles();
  std::ifstream table("/proc/self/net/netlink");
  std::string line;
  std::getline(table, line);  // sk Eth Pid Groups Rmem Wmem Dump Locks Drops Inode
  int n = 0;
  while (std::getline(table, line)) {
    std::istringstream words(line);
    std::string sk, eth, pid, groups, rmem, wmem, dump, locks, drops, inode;
    words >> sk >> eth >> pid >> groups >> rmem >> wmem >> dump >> locks >> drops >> inode;
    n += handles.count(inode) > 0 && std::stoul(groups, nullptr, 16) != 0;
  }
  return n;
}

}  // namespace net_test
