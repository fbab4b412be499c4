#include "device/net/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "device/core/trace.h"
#include "device/core/unique_fd.h"

namespace dev::net {
namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// A handle that names the file without opening it: looking at a device
// node or a FIFO this way has no effect on it.
core::UniqueFd OpenPath(const std::string& path, Links links) {
  return core::UniqueFd(open(path.c_str(), O_PATH | O_CLOEXEC | (links == Links::kRefuse ? O_NOFOLLOW : 0)));
}

// Why a path is no file to read, for the trace.
const char* KindOf(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFDIR:
      return "a folder";
    case S_IFIFO:
      return "a FIFO";
    case S_IFCHR:
    case S_IFBLK:
      return "a device node";
    case S_IFSOCK:
      return "a socket";
    case S_IFLNK:
      return "a link";
  }
  return "no regular file";
}

// A regular file's status; what else it is goes to the trace.
bool StatRegular(const std::string& path, int fd, struct stat& st) {
  if (fstat(fd, &st) != 0) {
    core::Trace("net: read ", path, ": ", core::Errno{errno});
    return false;
  }
  if (S_ISREG(st.st_mode)) return true;
  core::Trace("net: read ", path, ": not read, it is ", KindOf(st.st_mode));
  return false;
}

// The path named without opening it; why not goes to the trace.
core::UniqueFd Named(const std::string& path, Links links) {
  core::UniqueFd named = OpenPath(path, links);
  if (named.get() < 0) {
    // With links refused, a link in the last step is ELOOP.
    if (errno == ELOOP && links == Links::kRefuse) {
      core::Trace("net: read ", path, ": not read, it is a link");
    } else {
      core::Trace("net: read ", path, ": ", core::Errno{errno});
    }
  }
  return named;
}

// The very file the handle names, opened for reading through /proc (a
// path opened again could name another file by then).
core::UniqueFd OpenForReading(const core::UniqueFd& named) {
  return core::UniqueFd(open(("/proc/self/fd/" + std::to_string(named.get())).c_str(),
                             O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

}  // namespace

FileStatus StatusOf(const struct stat& st) {
  return {{st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec}, st.st_mtim.tv_sec};
}

std::optional<FileStatus> StatRegularFile(const std::string& path, Links links) {
  const core::UniqueFd named = Named(path, links);
  struct stat st;
  if (named.get() < 0 || !StatRegular(path, named.get(), st)) return std::nullopt;
  return StatusOf(st);
}

std::optional<FileContents> ReadFile(const std::string& path, size_t limit, Links links) {
  const core::UniqueFd named = Named(path, links);
  struct stat st;
  if (named.get() < 0 || !StatRegular(path, named.get(), st)) return std::nullopt;
  const auto tooLarge = [&] {
    core::Trace("net: read ", path, ": not read, larger than ", limit, " bytes");
    return std::nullopt;
  };
  if (static_cast<uint64_t>(st.st_size) > limit) return tooLarge();
  const core::UniqueFd f = OpenForReading(named);
  if (f.get() < 0) {
    core::Trace("net: read ", path, ": ", core::Errno{errno});
    return std::nullopt;
  }
  const FileStatus status = StatusOf(st);
  FileContents out{{}, status.modified, status.identity, st.st_uid, static_cast<mode_t>(st.st_mode & 07777)};
  // Files under /proc report no size: read until the end in steps. One
  // byte past the cap tells a file that grew beyond it.
  size_t step = st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096;
  for (;;) {
    const size_t have = out.data.size();
    if (have > limit) return tooLarge();
    out.data.resize(std::min(limit + 1, have + step));
    const ssize_t n = read(f.get(), out.data.data() + have, out.data.size() - have);
    if (n < 0) {
      core::Trace("net: read ", path, ": ", core::Errno{errno});
      return std::nullopt;
    }
    out.data.resize(have + static_cast<size_t>(n));
    if (n == 0) {
      core::Trace("net: read ", path, ": ", out.data.size(), " bytes");
      return out;
    }
    step = std::max<size_t>(step, 4096);
  }
}

std::vector<std::string> ListDirectory(const std::string& path, size_t limit) {
  std::vector<std::string> names;
  core::UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    core::Trace("net: list ", path, ": ", core::Errno{errno});
    return names;
  }
  std::unique_ptr<DIR, DirCloser> dir(fdopendir(fd.get()));
  if (!dir) return names;
  fd.Release();  // the directory stream owns it now
  while (const dirent* e = readdir(dir.get())) {
    const std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    if (names.size() == limit) break;
    names.emplace_back(n);
  }
  return names;
}

}  // namespace dev::net
