#include "device/net/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace dev::net {
namespace {

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

std::optional<FileContents> ReadFile(const std::string& path, size_t limit) {
  Fd f{open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return std::nullopt;
  struct stat st;
  if (fstat(f.fd, &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  FileContents out;
  out.modified = st.st_mtim.tv_sec;
  // Files under /proc report no size: read until the end in steps.
  size_t step = st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096;
  for (;;) {
    const size_t have = out.data.size();
    if (have >= limit) return std::nullopt;
    out.data.resize(std::min(limit, have + step));
    const ssize_t n = read(f.fd, out.data.data() + have, out.data.size() - have);
    if (n < 0) return std::nullopt;
    out.data.resize(have + static_cast<size_t>(n));
    if (n == 0) return out;
    step = std::max<size_t>(step, 4096);
  }
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
  if (!dir) return names;
  while (const dirent* e = readdir(dir.get())) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  return names;
}

}  // namespace dev::net
