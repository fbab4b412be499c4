#include "startup/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace startup {
namespace {

bool Closed(int fd) { return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

// The lowest free number is the closed one: the descriptors below it are
// open, as they are taken in order.
void OpenOnNull(int fd) {
  const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  if (opened >= 0 && opened != fd) ::close(opened);
}

}  // namespace

StandardStreams OpenStandardStreams() {
  StandardStreams streams;
  bool* closed[] = {&streams.inputClosed, &streams.outputClosed, &streams.errorClosed};
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    *closed[fd] = Closed(fd);
    if (*closed[fd]) OpenOnNull(fd);
  }
  return streams;
}

}  // namespace startup
