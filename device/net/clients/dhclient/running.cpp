/*
 * Finds the dhclient processes that run as root by walking /proc, and rebuilds from each one's
 * command line its arguments, interfaces and lease file. Each call looks afresh and nothing is
 * cached; the search by interface takes the first client that serves it. A caller that isn't root
 * gets an empty list.
 */
#include "device/net/clients/dhclient/running.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "device/net/clients/dhclient/dhclient.h"
#include "device/net/clients/processes.h"
#include "device/net/files.h"

namespace dev::net::dhclient {
namespace {

constexpr const char* kDefaultLeaseFile = "/var/lib/dhcp/dhclient.leases";

Command CommandLine(const std::string& base) {
  const auto f = ReadFile(base + "/cmdline", 1 << 16);
  Command argv;
  if (!f) return argv;
  for (size_t at = 0; at < f->data.size();) {
    const size_t end = f->data.find('\0', at);
    // An empty argument between two zero bytes is kept, and a last one without its zero byte still
    // counts.
    argv.push_back(f->data.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return argv;
}

}  // namespace

bool Running::Serves(const std::string& interface) const {
  // A client whose command line names no interface counts as serving every one.
  return interfaces.empty() || std::find(interfaces.begin(), interfaces.end(), interface) != interfaces.end();
}

std::vector<Running> RunningClients() {
  std::vector<Running> found;
  if (geteuid() != 0) return found;
  for (const std::string& pid : ListDirectory("/proc")) {
    const auto id = ParseDecimal(pid);
    // The upper bound keeps the cast to pid_t from changing the number.
    if (!id || *id > INT32_MAX || !IsOurClientProcess(static_cast<pid_t>(*id), {"/usr/sbin/dhclient", "/sbin/dhclient"}) ||
        OwnerOf(static_cast<pid_t>(*id)) != 0u)
      continue;
    const auto program = ProgramOf(static_cast<pid_t>(*id));
    Command argv = CommandLine("/proc/" + pid);
    // A release or stop under way is a request, not a client.
    const auto request = [](const std::string& a) { return a == "-r" || a == "-x"; };
    if (!program || argv.empty() || std::any_of(argv.begin(), argv.end(), request)) continue;
    // A process may be started with any argv[0], so the path ProgramOf found replaces it.
    argv[0] = *program;
    const Arguments arguments = ReadArguments(argv);
    found.push_back({argv, arguments.interfaces, arguments.leaseFile.empty() ? kDefaultLeaseFile : arguments.leaseFile});
  }
  return found;
}

std::optional<Running> RunningFor(const std::string& interface) {
  for (Running& r : RunningClients())
    if (r.Serves(interface)) return std::move(r);
  return std::nullopt;
}

}  // namespace dev::net::dhclient
