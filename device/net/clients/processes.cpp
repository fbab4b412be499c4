#include "device/net/clients/processes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string_view>

namespace dev::net {
namespace {

std::string Base(pid_t pid) { return "/proc/" + std::to_string(pid); }

}  // namespace

bool SharesOurNamespaces(pid_t pid) {
  for (const char* kind : {"net", "mnt"}) {
    struct stat theirs, ours;
    if (stat((Base(pid) + "/ns/" + kind).c_str(), &theirs) != 0 ||
        stat((std::string("/proc/self/ns/") + kind).c_str(), &ours) != 0)
      return false;
    if (theirs.st_ino != ours.st_ino || theirs.st_dev != ours.st_dev) return false;
  }
  return true;
}

std::optional<std::string> ProgramOf(pid_t pid) {
  char exe[PATH_MAX];
  const ssize_t n = readlink((Base(pid) + "/exe").c_str(), exe, sizeof exe - 1);
  if (n <= 0) return std::nullopt;
  return std::string(exe, static_cast<size_t>(n));
}

bool IsOurClientProcess(pid_t pid, std::initializer_list<const char*> programs) {
  // The program first: one look tells most processes apart.
  const auto program = pid > 0 ? ProgramOf(pid) : std::nullopt;
  return program && std::any_of(programs.begin(), programs.end(), [&](std::string_view p) { return *program == p; }) &&
         SharesOurNamespaces(pid);
}

std::optional<uid_t> OwnerOf(pid_t pid) {
  struct stat st;
  if (stat(Base(pid).c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

}  // namespace dev::net
