// Which namespace of the kernel's a process or thread is in, by the
// identity of its namespace file: two are the same namespace exactly when
// their identities are equal.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace dev::core {

struct NamespaceIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const NamespaceIdentity&) const = default;
};

// Of a namespace file (/proc/PID/ns/net and the like, links followed).
std::optional<NamespaceIdentity> NamespaceAt(const std::string& path);

// The calling thread's namespace of a kind ("net", "mnt"): a thread may
// have entered one of its own.
std::optional<NamespaceIdentity> OwnNamespace(const char* kind);

}  // namespace dev::core
