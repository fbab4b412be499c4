/*
 * Finds the running dhclient clients by walking the proc folder: entries named by a number are
 * narrowed down by program, owner and arguments, and each one left is described from its command
 * line. The search for one interface takes the first client that serves it. Nothing is kept
 * between calls, so each call walks the processes again.
 */
#include "device/net/clients/dhclient/dhclient_running.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "device/net/clients/dhclient/dhclient.h"
#include "device/net/clients/processes.h"
#include "device/net/files.h"
#include "device/net/text_tables.h"

namespace dev::net::dhclient {

bool Running::Serves(const std::string& interface) const {
  return interfaces.empty() || std::find(interfaces.begin(), interfaces.end(), interface) != interfaces.end();
}

std::vector<Running> RunningClients(const SystemRoots& roots) {
  std::vector<Running> found;
  if (roots.user != roots.systemUser) return found;
  const ClientProgram dhclient = ClientProgramIn(roots, "dhclient");
  for (const std::string& pid : ListDirectory(roots.proc)) {
    const auto id = ParseDecimal(pid);
    if (!id || *id > INT32_MAX) continue;
    const auto process = static_cast<pid_t>(*id);
    if (!IsOurClientProcess(roots, process, dhclient) || OwnerOf(roots, process) != roots.systemUser) continue;
    const auto program = ProgramOf(roots, process);
    Command argv = CommandLineOf(roots, process);
    // A release or stop under way is a request, not a client.
    const auto request = [](const std::string& a) { return a == "-r" || a == "-x"; };
    // A process can end between these reads, which then give no program or no arguments; it is
    // passed over.
    if (!program || argv.empty() || std::any_of(argv.begin(), argv.end(), request)) continue;
    // The client may have been started by a bare name. With the program's path here, commands
    // built from argv run that same program, and a restart can be recognised by comparing paths.
    argv[0] = *program;
    const Arguments arguments = ReadArguments(argv);
    const std::string leaseFile =
        arguments.leaseFile.empty() ? roots.varLib + "/dhcp/dhclient.leases" : arguments.leaseFile;
    found.push_back({argv, arguments.interfaces, leaseFile});
  }
  return found;
}

std::optional<Running> RunningFor(const SystemRoots& roots, const std::string& interface) {
  for (Running& r : RunningClients(roots))
    if (r.Serves(interface)) return std::move(r);
  return std::nullopt;
}

}  // namespace dev::net::dhclient
