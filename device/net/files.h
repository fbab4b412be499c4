// Reading the system's files: whole, with their modification time, and the
// names in a directory. Failures are nothing, never an exception.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dev::net {

struct FileContents {
  std::string data;
  int64_t modified = 0;  // seconds since 1970 GMT
};

// The whole file, read in one go; at most limit bytes are accepted.
std::optional<FileContents> ReadFile(const std::string& path, size_t limit = 1 << 22);

// The names in a directory (not "." or ".."); empty when it cannot be read.
std::vector<std::string> ListDirectory(const std::string& path);

}  // namespace dev::net
