/*
 * Identifies a kernel namespace by the device and inode of its file, and the network one also by a
 * socket's cookie.
 */
#include "device/core/namespaces.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include "device/core/unique_fd.h"

namespace dev::core {

std::optional<NamespaceIdentity> NamespaceAt(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return NamespaceIdentity{st.st_dev, st.st_ino};
}

std::optional<NamespaceIdentity> OwnNamespace(const char* kind) {
  return NamespaceAt(std::string("/proc/thread-self/ns/") + kind);
}

std::string NetworkNamespaceTag() {
  const auto space = OwnNamespace("net");
  if (!space) return "net";
  // Only the inode goes into the tag: inode 4026531840 gives "net4026531840".
  return "net" + std::to_string(space->inode);
}

std::optional<uint64_t> NetworkNamespaceCookie() {
  const UniqueFd s(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  uint64_t cookie = 0;
  socklen_t size = sizeof cookie;
  // A kernel that does not know SO_NETNS_COOKIE fails the call, and the caller gets nullopt rather
  // than a cookie of 0.
  if (!s || getsockopt(s.get(), SOL_SOCKET, SO_NETNS_COOKIE, &cookie, &size) != 0 || size != sizeof cookie)
    return std::nullopt;
  return cookie;
}

}  // namespace dev::core
