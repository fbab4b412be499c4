// Reading the system's files, which are outside input: a lease folder or a
// resolv.conf may hold a FIFO, a device node, a link into /dev or a file of
// any size. So a file is read only when it is a regular file, without ever
// waiting on it, and only up to a cap; anything else is nothing, never an
// exception, and the reason (the system's errno, what the path is instead,
// its size) goes to the diagnostic trace (device/core/trace.h), as does
// every file read. Every file the device reads goes through here.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dev::net {

// What tells one version of a file from another without reading it. The
// time is kept as stat gives it: a file may bear any time, and no count
// of nanoseconds holds every one.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modifiedSeconds = 0;
  long modifiedNanoseconds = 0;  // past modifiedSeconds
  bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
  FileIdentity identity;
  int64_t modified = 0;  // seconds since 1970 GMT
  bool operator==(const FileStatus&) const = default;
};

struct FileContents {
  std::string data;
  int64_t modified = 0;  // seconds since 1970 GMT
  FileIdentity identity;
  uid_t owner = 0;
  mode_t mode = 0;  // its permission bits
};

// What stat said of a file.
FileStatus StatusOf(const struct stat& st);

// Whether the path's last step may be a symbolic link. Only files that
// are links by custom (resolv.conf) follow them; a lease file that is a
// link was put there by someone else.
enum class Links { kRefuse, kFollow };

inline constexpr size_t kFileLimit = size_t{1} << 22;

// A regular file's status; nothing for anything else or a missing file.
// Needs no read permission.
std::optional<FileStatus> StatRegularFile(const std::string& path, Links links = Links::kRefuse);

// The whole of a regular file of at most limit bytes, read in one go.
std::optional<FileContents> ReadFile(const std::string& path, size_t limit = kFileLimit,
                                     Links links = Links::kRefuse);

// The names in a directory (not "." or ".."), at most limit of them; empty
// when it is no directory or cannot be read.
std::vector<std::string> ListDirectory(const std::string& path, size_t limit = size_t{1} << 16);

}  // namespace dev::net
