// Which namespace of the kernel's a process or thread is in, by the
// identity of its namespace file: two are the same namespace exactly when
// their identities are equal.
#pragma once

#include <sys/types.h>

#include <cstdint>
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

// The calling thread's network namespace as a part of a file name,
// "net<inode>" ("net" when it cannot be told): what a user keeps for one
// namespace is told apart from what the user keeps for another.
std::string NetworkNamespaceTag();

// The kernel's cookie of the calling thread's network namespace: unlike
// its inode, never given to another namespace in the same boot.
std::optional<uint64_t> NetworkNamespaceCookie();

}  // namespace dev::core
