// dhcpcd's daemons, by the control sockets they keep.
#include <sys/stat.h>

#include "device/net/clients/dhcpcd/dhcpcd.h"

namespace dev::net::dhcpcd {

std::optional<Daemon> DaemonFor(const std::string& interface,
                                const std::unordered_map<std::string, FolderEntry>& sockets, uid_t systemUser) {
  // Most adapters of a machine that runs no dhcpcd: nothing to name.
  if (sockets.empty()) return std::nullopt;
  const auto systemSocket = [&](const std::string& name) {
    const auto e = sockets.find(name);
    return e != sockets.end() && e->second.type == S_IFSOCK && e->second.owner == systemUser;
  };
  const auto daemon = [&](bool manager, const std::string& unprivileged, Command flags) {
    return Daemon{manager, systemSocket(unprivileged) ? std::optional(unprivileged) : std::nullopt, std::move(flags)};
  };
  if (systemSocket(interface + ".sock")) return daemon(false, interface + ".unpriv.sock", {});
  if (systemSocket(interface + "-4.sock")) return daemon(false, interface + "-4.unpriv.sock", {"-4"});
  if (systemSocket("sock")) return daemon(true, "unpriv.sock", {});
  return std::nullopt;
}

}  // namespace dev::net::dhcpcd
