#include "device/core/namespaces.h"

#include <sys/stat.h>

namespace dev::core {

std::optional<NamespaceIdentity> NamespaceAt(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return NamespaceIdentity{st.st_dev, st.st_ino};
}

std::optional<NamespaceIdentity> OwnNamespace(const char* kind) {
  return NamespaceAt(std::string("/proc/thread-self/ns/") + kind);
}

}  // namespace dev::core
