#include "device/net/clients/processes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include "device/core/namespaces.h"
#include "device/net/files.h"
#include "device/net/text_tables.h"

namespace dev::net {
namespace {

std::string Base(const SystemRoots& roots, pid_t pid) { return roots.proc + "/" + std::to_string(pid); }

std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Where the path leads, every link followed.
std::optional<std::string> Resolved(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

// The command line calls the multi-call binary exe as the program: by the
// program's name, or by its own name with the program's next.
bool CallsAs(const Command& argv, const std::string& exe, const char* program) {
  if (argv.empty()) return false;
  if (BaseName(argv[0]) == program) return true;
  return BaseName(argv[0]) == BaseName(exe) && argv.size() > 1 && argv[1] == program;
}

// The real and effective user of its status ("Uid:" real, effective,
// saved, file system), where they are one.
std::optional<uid_t> StatusOwnerOf(const SystemRoots& roots, pid_t pid) {
  const auto f = ReadFile(Base(roots, pid) + "/status", 1 << 14);
  if (!f) return std::nullopt;
  for (std::string_view rest = f->data; !rest.empty();) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.starts_with("Uid:")) continue;
    const auto words = Words(line.substr(4));
    const auto real = words.size() >= 2 ? ParseDecimal(words[0]) : std::nullopt;
    if (!real || ParseDecimal(words[1]) != real) return std::nullopt;
    return static_cast<uid_t>(*real);
  }
  return std::nullopt;
}

// Each network namespace has a net/dev file of its own, whose identity any
// user may see, unlike that of its ns/net.
bool SharesOurNetworkByItsFiles(const SystemRoots& roots, pid_t pid) {
  struct stat theirs, ours;
  return stat((Base(roots, pid) + "/net/dev").c_str(), &theirs) == 0 && stat("/proc/thread-self/net/dev", &ours) == 0 &&
         theirs.st_dev == ours.st_dev && theirs.st_ino == ours.st_ino;
}

}  // namespace

bool SharesOurNamespaces(const SystemRoots& roots, pid_t pid) {
  for (const char* kind : {"net", "mnt"}) {
    const auto theirs = core::NamespaceAt(Base(roots, pid) + "/ns/" + kind);
    if (!theirs || theirs != core::OwnNamespace(kind)) return false;
  }
  return true;
}

std::optional<std::string> ProgramOf(const SystemRoots& roots, pid_t pid) {
  char exe[PATH_MAX];
  const ssize_t n = readlink((Base(roots, pid) + "/exe").c_str(), exe, sizeof exe - 1);
  if (n <= 0) return std::nullopt;
  return std::string(exe, static_cast<size_t>(n));
}

std::optional<pid_t> PidInFile(const std::string& path) {
  const auto f = ReadFile(path, 64);
  const std::string_view text = f ? std::string_view(f->data) : std::string_view();
  const auto words = Words(text.substr(0, text.find('\n')));
  const auto number = words.size() == 1 ? ParseDecimal(words[0]) : std::nullopt;
  if (!number || *number == 0 || *number > INT_MAX) return std::nullopt;
  return static_cast<pid_t>(*number);
}

Command CommandLineOf(const SystemRoots& roots, pid_t pid) {
  const auto f = ReadFile(Base(roots, pid) + "/cmdline", 1 << 16);
  Command argv;
  if (!f) return argv;
  for (size_t at = 0; at < f->data.size();) {
    const size_t end = f->data.find('\0', at);
    argv.push_back(f->data.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return argv;
}

size_t FirstArgument(const Command& argv, const char* program) {
  return argv.size() > 1 && BaseName(argv[0]) != program && argv[1] == program ? 2 : 1;
}

ClientProgram ClientProgramIn(const SystemRoots& roots, const char* program) {
  ClientProgram found{program, {}};
  for (const std::string& folder : roots.programFolders) {
    std::string path = folder + "/" + program;
    auto target = Resolved(path);
    found.files.emplace_back(std::move(path), std::move(target));
  }
  return found;
}

bool IsOurClientProcess(const SystemRoots& roots, pid_t pid, const ClientProgram& program) {
  // The program first: one look tells most processes apart.
  const auto exe = pid > 0 ? ProgramOf(roots, pid) : std::nullopt;
  if (!exe) return false;
  const auto runs = [&](const auto& file) {
    const auto& [path, target] = file;
    return *exe == path || (target && *exe == *target && CallsAs(CommandLineOf(roots, pid), *exe, program.name));
  };
  return std::any_of(program.files.begin(), program.files.end(), runs) && SharesOurNamespaces(roots, pid);
}

bool IsOurClientProcess(const SystemRoots& roots, pid_t pid, const char* program) {
  return IsOurClientProcess(roots, pid, ClientProgramIn(roots, program));
}

std::optional<uid_t> OwnerOf(const SystemRoots& roots, pid_t pid) {
  struct stat st;
  if (stat(Base(roots, pid).c_str(), &st) != 0) return std::nullopt;
  return st.st_uid;
}

bool IsSystemsDaemon(const SystemRoots& roots, pid_t pid, const char* program) {
  // Where the program can be read, so can the namespaces: the full check.
  if (roots.user == roots.systemUser || ProgramOf(roots, pid))
    return IsOurClientProcess(roots, pid, program) && OwnerOf(roots, pid) == roots.systemUser;
  // The kernel shows another user's program and namespaces only to a user
  // that may trace the process: the weaker check of what is left.
  const Command argv = CommandLineOf(roots, pid);
  return !argv.empty() && BaseName(argv[0]) == program && StatusOwnerOf(roots, pid) == roots.systemUser &&
         SharesOurNetworkByItsFiles(roots, pid);
}

}  // namespace dev::net
