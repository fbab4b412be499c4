#include "device/net/client_command.h"

#include <sys/stat.h>

#include "device/core/child_process.h"

namespace dev::net {
namespace {

constexpr const char* kSystemDirectories[] = {"/usr/sbin", "/sbin", "/usr/bin", "/bin"};
constexpr size_t kOutputLimit = 64 * 1024;

}  // namespace

std::optional<std::string> SystemProgram(const char* name) {
  for (const char* dir : kSystemDirectories) {
    const std::string path = std::string(dir) + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 && (st.st_mode & S_IXUSR))
      return path;
  }
  return std::nullopt;
}

bool IsPlainArgument(const std::string& name) { return !name.empty() && name[0] != '-'; }

RunResult Run(const Command& command, std::chrono::milliseconds limit, std::string* output) {
  core::ChildOutcome outcome = core::RunChild(
      {command, std::vector<std::string>{"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}, output ? kOutputLimit : 0}, limit);
  if (output != nullptr) *output = std::move(outcome.output);
  if (outcome.end == core::ChildOutcome::End::kTimedOut) return RunResult::kTimedOut;
  return outcome.Succeeded() ? RunResult::kOk : RunResult::kFailed;
}

}  // namespace dev::net
