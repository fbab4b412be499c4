/*
 * Picks the registry's folder, trying the run-time folder first and the one under /tmp second.
 * MakePrivateFolder vets either candidate and returns a reason when it refuses, which
 * FindUsersFolder turns into a notice. Only a folder that passed sets path; when only looking, a
 * missing one ends the search without a notice of its own.
 */
#include "device/core/instance_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "device/core/quoted.h"

namespace dev::core::instances {
namespace {

std::string Failed(const char* what) { return std::string(what) + " (" + std::strerror(errno) + ")"; }

// Why the run-time folder cannot hold the registry, or nothing.
std::optional<std::string> UnusableRunTimeFolder(const char* path) {
  if (path[0] != '/') return "is not an absolute path";
  struct stat st {};
  // stat follows links, so the run-time folder itself may be reached through one.
  if (::stat(path, &st) != 0) return errno == ENOENT ? "does not exist" : Failed("cannot be read");
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  if (st.st_uid != ::geteuid()) return "belongs to another user";
  return std::nullopt;
}

bool Missing(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

std::optional<std::string> MakePrivateFolder(const std::string& path, Making making) {
  const bool make = making == Making::kMake;
  // EEXIST is no failure: whatever already stands at the path is judged by the checks below.
  if (make && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return Failed("cannot be made");
  struct stat st {};
  // lstat sees a link as itself; stat would report on the folder it points to.
  if (::lstat(path.c_str(), &st) != 0) return Failed("cannot be read");
  if (S_ISLNK(st.st_mode)) return "is a link";
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  if (st.st_uid != ::geteuid()) return "belongs to another user";
  // 077 masks the group and other bits: 0700 passes, while 0750 leaves 050 and is tightened, or
  // refused when only looking.
  if ((st.st_mode & 077) == 0) return std::nullopt;
  if (!make) return "is open to other users";
  if (::chmod(path.c_str(), 0700) != 0) return Failed("cannot be made private");
  return std::nullopt;
}

Folder FindUsersFolder(Making making) {
  Folder folder;
  // Looking only, a folder that is not there yet holds nothing: it would
  // be made there.
  const auto notYet = [&](const std::string& path) { return making == Making::kLookOnly && Missing(path); };
  const std::string fallback = "/tmp/pelmora-" + std::to_string(::geteuid());
  // A variable set to nothing counts as unset and leads to the fallback without a notice.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::string refused;
    if (auto why = UnusableRunTimeFolder(runtime)) {
      refused = "XDG_RUNTIME_DIR " + Quoted(runtime) + " " + *why;
    } else {
      std::string path = std::string(runtime) + "/pelmora";
      auto whyNot = MakePrivateFolder(path, making);
      if (!whyNot) {
        folder.path = std::move(path);
        return folder;
      }
      // Stops before the fallback, because an instance that makes its folder would use this path.
      if (notYet(path)) return folder;
      refused = Quoted(path) + " " + *whyNot;
    }
    folder.notices.push_back(refused + ": looking for a running Pelmora in " + Quoted(fallback) + " instead");
  }
  if (auto why = MakePrivateFolder(fallback, making)) {
    if (notYet(fallback)) return folder;
    folder.notices.push_back(Quoted(fallback) + " " + *why +
                             ": Pelmora cannot tell whether it runs already (set XDG_RUNTIME_DIR to a folder of "
                             "your own)");
    return folder;
  }
  folder.path = fallback;
  return folder;
}

}  // namespace dev::core::instances
