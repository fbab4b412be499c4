/*
 * Builds an ordered list of folders, without repeats, from the running binary's real path and a
 * path fixed at build time.
 */
#include "startup/help_folders.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace startup {

std::vector<std::string> HelpFolders() {
  namespace fs = std::filesystem;
  std::vector<std::string> folders;
  auto add = [&](const fs::path& folder) {
    // Normalising lets equal folders compare equal: /usr/bin/../share/pelmora becomes
    // /usr/share/pelmora.
    std::string text = folder.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    if (std::find(folders.begin(), folders.end(), text) == folders.end()) folders.push_back(text);
  };
  std::error_code error;
  const fs::path binary = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    add(binary.parent_path());
    add(binary.parent_path() / ".." / "share" / "pelmora");
  }
  add(PELMORA_HELP_DIR);
  return folders;
}

}  // namespace startup
