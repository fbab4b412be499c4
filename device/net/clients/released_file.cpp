// The releases file read and written as only its user may trust it.
#include "device/net/clients/released_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "device/core/trace.h"
#include "device/core/unique_fd.h"

namespace dev::net {

std::optional<FileContents> ReadReleasedFile(const std::string& path, uid_t user) {
  auto f = ReadFile(path, kReleasedLimit);
  if (!f) return std::nullopt;
  // The mask 077 takes in all the permission bits of group and others: 0600 passes, while 0640
  // leaves 040 and is refused.
  if (f->owner != user || (f->mode & 077) != 0) {
    core::Trace("net: releases: ", path, " not read, it is another user's or open to others");
    return std::nullopt;
  }
  return f;
}

std::optional<FileIdentity> WriteReleasedFile(const std::string& path, const std::string& text) {
  // Made beside the file it will replace, so that the rename stays within one file system, where
  // it swaps the new file in as one step.
  std::string temporary = path + ".XXXXXX";
  // mkstemp makes a new file of the user's alone, never following a link.
  core::UniqueFd f(mkostemp(temporary.data(), O_CLOEXEC));
  const auto failed = [&](const char* what) {
    core::Trace("net: releases: ", what, " ", temporary, ": ", core::Errno{errno});
    if (f) unlink(temporary.c_str());
    return std::nullopt;
  };
  if (!f) return failed("cannot make");
  // A write may take only part of the text: the next one goes on from there, and an interrupted
  // one is tried again from the same byte.
  for (size_t at = 0; at < text.size();) {
    const ssize_t n = write(f.get(), text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failed("cannot write");
    at += static_cast<size_t>(n);
  }
  // Looked at through the descriptor, so the identity is that of the file written here, whatever
  // the path names by then.
  struct stat st;
  if (fstat(f.get(), &st) != 0) return failed("cannot look at");
  if (rename(temporary.c_str(), path.c_str()) != 0) return failed("cannot rename");
  f.Reset();
  core::Trace("net: releases: ", path, " written, ", text.size(), " bytes");
  return StatusOf(st).identity;
}

}  // namespace dev::net
