// Where the per-user registry of running instances is kept: a folder only
// this user can change, the one every instance of the user finds.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dev::core::instances {

struct Folder {
  // Nothing when no folder can hold the registry safely: then nothing can
  // tell whether Pelmora runs already.
  std::optional<std::string> path;
  // For the user, a line each: a folder refused and where the registry is
  // looked for instead, or why there is none. Empty when nothing was
  // refused.
  std::vector<std::string> notices;
};

// Whether a folder is made where it is missing and made private, or only
// looked for (by one who reads what the folder may hold): then a folder
// that is missing or open to others is none.
enum class Making { kMake, kLookOnly };

// $XDG_RUNTIME_DIR/pelmora when XDG_RUNTIME_DIR is an absolute path to a
// folder of this user; else (unset, or refused) /tmp/pelmora-<uid>. The
// folder is made where it is missing, and made private (mode 0700); one
// that another user owns, a link or anything but a folder is refused,
// since whoever owns it decides what a claim in it means. Looking only,
// the folder that would be made, where it is already.
Folder FindUsersFolder(Making making = Making::kMake);

// The folder at path, made private as above; the reason when it cannot be.
std::optional<std::string> MakePrivateFolder(const std::string& path, Making making = Making::kMake);

}  // namespace dev::core::instances
