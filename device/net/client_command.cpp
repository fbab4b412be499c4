/*
 * Finds a client's program in the configured folders and runs commands with PATH as their whole
 * environment, so nothing of the caller's own environment reaches them.
 */
#include "device/net/client_command.h"

#include <sys/stat.h>

namespace dev::net {

std::optional<std::string> SystemProgram(const SystemRoots& roots, const char* name) {
  for (const std::string& folder : roots.programFolders) {
    const std::string path = folder + "/" + name;
    struct stat st;
    // stat follows symbolic links, so type, owner and execute bit are those of the target; a
    // candidate failing any test is passed over for the next folder.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == roots.systemUser &&
        (st.st_mode & S_IXUSR))
      return path;
  }
  return std::nullopt;
}

core::ChildOutcome RunCommand(const Command& command, std::chrono::milliseconds limit, size_t outputLimit) {
  return core::RunChild(
      {command, std::vector<std::string>{"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}, outputLimit, true, true}, limit);
}

}  // namespace dev::net
