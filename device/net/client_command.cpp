#include "device/net/client_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "device/core/child_process.h"
#include "device/net/files.h"

namespace dev::net {
namespace {

constexpr const char* kSystemDirectories[] = {"/usr/sbin", "/sbin", "/usr/bin", "/bin"};

bool OwnedByRoot(const std::string& path, mode_t type) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && st.st_uid == 0 && (st.st_mode & S_IFMT) == type;
}

// dhcpcd's control socket for the interface, per-interface or the
// manager's, and the address-family flag the daemon was started with
// (its socket's name carries it; without it, dhcpcd would start anew).
std::optional<std::vector<std::string>> DhcpcdFlags(const std::string& interface) {
  const std::pair<std::string, std::vector<std::string>> sockets[] = {
      {interface + ".sock", {}}, {interface + "-4.sock", {"-4"}}, {"sock", {}}, {"-4.sock", {"-4"}}};
  for (const auto& [name, flags] : sockets)
    if (OwnedByRoot("/run/dhcpcd/" + name, S_IFSOCK)) return flags;
  return std::nullopt;
}

// Another network or mount namespace has interfaces and lease files of its
// own that merely share our names: its client is not ours to ask.
bool SharesOurNamespaces(const std::string& base) {
  for (const char* kind : {"net", "mnt"}) {
    struct stat theirs, ours;
    if (stat((base + "/ns/" + kind).c_str(), &theirs) != 0 ||
        stat((std::string("/proc/self/ns/") + kind).c_str(), &ours) != 0)
      return false;
    if (theirs.st_ino != ours.st_ino || theirs.st_dev != ours.st_dev) return false;
  }
  return true;
}

std::string ProcText(const std::string& path) {
  const auto f = ReadFile(path, 1 << 16);
  return f ? f->data : std::string();
}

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

std::optional<Command> RunningDhclient(const std::string& interface) {
  for (const std::string& pid : ListDirectory("/proc")) {
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string base = "/proc/" + pid;
    struct stat st;
    if (stat(base.c_str(), &st) != 0 || st.st_uid != 0) continue;
    if (!SharesOurNamespaces(base)) continue;
    char exe[PATH_MAX];
    const ssize_t n = readlink((base + "/exe").c_str(), exe, sizeof exe - 1);
    if (n <= 0) continue;
    const std::string program(exe, static_cast<size_t>(n));
    if (program != "/usr/sbin/dhclient" && program != "/sbin/dhclient") continue;
    const std::string raw = ProcText(base + "/cmdline");
    Command argv;
    for (size_t at = 0; at < raw.size();) {
      const size_t end = raw.find('\0', at);
      argv.push_back(raw.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    if (argv.empty()) continue;
    // One that names no interface serves them all.
    bool named = false, serves = false;
    for (size_t i = 1; i < argv.size(); ++i) {
      if (argv[i].empty() || argv[i][0] == '-') continue;
      const std::string& prev = argv[i - 1];
      // Values of options that take one are not interface names.
      if (prev == "-pf" || prev == "-lf" || prev == "-cf" || prev == "-sf" || prev == "-s" || prev == "-p" ||
          prev == "-e" || prev == "-g" || prev == "-i" || prev == "-I" || prev == "-H" || prev == "-F" ||
          prev == "-V" || prev == "-C" || prev == "--timeout" || prev == "-df")
        continue;
      named = true;
      serves = serves || argv[i] == interface;
    }
    if (serves || !named) {
      argv[0] = program;
      return argv;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<Command>> ClientCommands(LeaseSource source, const std::string& interface, bool release) {
  switch (source) {
    case LeaseSource::kDhcpcd: {
      const auto program = SystemProgram("dhcpcd");
      const auto flags = DhcpcdFlags(interface);
      if (!program || !flags) return std::nullopt;
      Command c{*program};
      c.insert(c.end(), flags->begin(), flags->end());
      c.push_back(release ? "-k" : "-N");
      c.push_back(interface);
      return std::vector<Command>{c};
    }
    case LeaseSource::kDhclient: {
      // dhclient has no renew request: release, then the same client anew.
      auto running = RunningDhclient(interface);
      if (!running) return std::nullopt;
      Command again{running->front()};
      for (size_t i = 1; i < running->size(); ++i)
        if ((*running)[i] != "-d") again.push_back((*running)[i]);
      Command stop = again;
      stop.insert(stop.begin() + 1, "-r");
      if (release) return std::vector<Command>{stop};
      return std::vector<Command>{stop, again};
    }
    case LeaseSource::kNetworkd: {
      const auto program = SystemProgram("networkctl");
      if (!program || release) return std::nullopt;  // networkd has no release request
      return std::vector<Command>{{*program, "renew", interface}};
    }
    case LeaseSource::kNetworkManager: {
      const auto program = SystemProgram("nmcli");
      if (!program) return std::nullopt;
      return std::vector<Command>{{*program, "device", release ? "disconnect" : "connect", interface}};
    }
    case LeaseSource::kKernel:
      return std::nullopt;
  }
  return std::nullopt;
}

RunResult Run(const Command& command, std::chrono::milliseconds limit) {
  const core::ChildOutcome outcome =
      core::RunChild({command, std::vector<std::string>{"PATH=/usr/sbin:/usr/bin:/sbin:/bin"}, 0}, limit);
  if (outcome.end == core::ChildOutcome::End::kTimedOut) return RunResult::kTimedOut;
  return outcome.Succeeded() ? RunResult::kOk : RunResult::kFailed;
}

}  // namespace dev::net
