#include "device/net/clients/processes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "device/core/namespaces.h"

namespace dev::net {
namespace {

std::string Base(const SystemRoots& roots, pid_t pid) { return roots.proc + "/" + std::to_string(pid); }

}  // namespace

bool SharesOurNamespaces(const SystemRoots& roots, pid_t pid) {
  for (const char* kind : {"net", "mnt"}) {
    const auto theirs = core::NamespaceAt(Base(roots, pid) + "/ns/" + kind);
    if (!theirs || theirs != core::OwnNamespace(kind)) return false;
  }
  return true;
}

std::optional<std::string> ProgramOf(const SystemRoots& roots, pid_t pid) {
  char exe[PATH_MAX];
  const ssize_t n = readlink((Base(roots, pid) + "/exe").c_str(), exe, sizeof exe - 1);
  if (n <= 0) return std::nullopt;
  return std::string(exe, static_cast<size_t>(n));
}

bool IsOurClientProcess(const SystemRoots& roots, pid_t pid, const char* program) {
  // The program first: one look tells most processes apart.
  const auto exe = pid > 0 ? ProgramOf(roots, pid) : std::nullopt;
  return exe &&
         std::any_of(roots.programFolders.begin(), roots.programFolders.end(),
                     [&](const std::string& folder) { return *exe == folder + "/" + program; }) &&
         SharesOurNamespaces(roots, pid);
}

std::optional<uid_t> OwnerOf(const SystemRoots& roots, pid_t pid) {
  struct stat st;
  if (stat(Base(roots, pid).c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

}  // namespace dev::net
