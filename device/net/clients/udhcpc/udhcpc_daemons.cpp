// The udhcpc daemons of ours, by the pid files in the run folder.
#include <sys/stat.h>

#include "device/net/clients/processes.h"
#include "device/net/clients/udhcpc/udhcpc.h"
#include "device/net/clients/watched_folder.h"

namespace dev::net::udhcpc {
namespace {

bool IsPidFile(const std::string& name, const FolderEntry& entry, uid_t systemUser) {
  return entry.type == S_IFREG && entry.owner == systemUser && name.starts_with("udhcpc") && name.ends_with(".pid");
}

// The path names the folder's entry (through a linked folder such as
// /var/run, too).
bool Names(const std::string& path, const FolderEntry& entry) {
  const auto status = StatRegularFile(path);
  return status && status->identity.device == entry.status.identity.device &&
         status->identity.inode == entry.status.identity.inode;
}

}  // namespace

std::vector<Running> RunningClients(const SystemRoots& roots, WatchedFolder& run) {
  std::vector<Running> found;
  for (const auto& [name, entry] : run.Entries()) {
    if (!IsPidFile(name, entry, roots.systemUser)) continue;
    const std::string path = run.PathOf(name);
    const auto pid = PidInFile(path);
    // Another user cannot look into root's udhcpc as root can, so it is
    // told weaker (IsSystemsDaemon): whatever it is, the kernel lets only
    // root signal it.
    if (!pid || !IsSystemsDaemon(roots, *pid, "udhcpc")) continue;
    const Command argv = CommandLineOf(roots, *pid);
    const Arguments arguments = ReadArguments(argv, FirstArgument(argv, "udhcpc"));
    // A pid file left by an ended daemon may name a number another
    // udhcpc has taken since: the file is the daemon's only when its own
    // -p names it.
    if (!arguments.pidFile || !Names(*arguments.pidFile, entry)) continue;
    found.push_back({*pid, path, arguments.interface, arguments.TimeLimit()});
  }
  return found;
}

}  // namespace dev::net::udhcpc
