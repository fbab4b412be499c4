#include "device/core/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace dev::core {
namespace {

constexpr int kUnread = -2;
constexpr int kOff = -1;

std::atomic<int> g_trace{kUnread};
std::mutex g_opening;

int Open() {
  const char* path = std::getenv("PELMORA_TRACE");
  if (path == nullptr || *path == '\0') return kOff;
  // Not blocking: a FIFO with no reader is refused at once, as is anything
  // that is not a regular file (a terminal would disturb the screen).
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
  if (fd < 0) return kOff;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return kOff;
  }
  return fd;
}

int TraceFile() {
  const int fd = g_trace.load(std::memory_order_acquire);
  if (fd != kUnread) return fd;
  const std::lock_guard opening(g_opening);
  if (g_trace.load() == kUnread) g_trace.store(Open(), std::memory_order_release);
  return g_trace.load();
}

}  // namespace

bool Tracing() { return TraceFile() >= 0; }

void WriteTraceLine(std::string_view text) {
  const int fd = TraceFile();
  if (fd < 0) return;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm utc{};
  gmtime_r(&now.tv_sec, &utc);
  char stamp[64];
  const size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(stamp + n, sizeof stamp - n, ".%03ldZ pelmora[%d] ", now.tv_nsec / 1'000'000, getpid());
  std::string line = stamp;
  line += text;
  line += '\n';
  // One write: lines of processes that share the file never interleave.
  [[maybe_unused]] const ssize_t written = write(fd, line.data(), line.size());
}

std::string ErrnoText(int error) {
  const char* name = strerrorname_np(error);
  const char* text = strerrordesc_np(error);
  if (name == nullptr) return "error " + std::to_string(error);
  return std::string(name) + " (" + (text ? text : "") + ")";
}

void ReadTraceSettingAgain() {
  const std::lock_guard opening(g_opening);
  if (const int fd = g_trace.exchange(kUnread); fd >= 0) close(fd);
}

}  // namespace dev::core
