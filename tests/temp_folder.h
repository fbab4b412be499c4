// A folder of one test's own under /tmp (mode 0700, as mkdtemp makes it),
// removed with all it holds when the object goes. A folder that cannot be
// made throws, which fails the test before anything is written elsewhere.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace test {

class TempFolder {
 public:
  // /tmp/pelmora-<what>-XXXXXX
  explicit TempFolder(std::string_view what) {
    std::string pattern = "/tmp/pelmora-" + std::string(what) + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), pattern);
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;  // what cannot be removed stays; the test is over
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string string() const { return path_.string(); }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace test
