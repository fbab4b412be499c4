// The file of a user's releases, kept from one run to the next: for each
// adapter whose lease a run released, the client that held it and what
// gets the lease again. It lives in a folder only the user can change
// (system_roots.h), and is read only when it is a regular file of the
// user's that no one else may read or write, of at most kReleasedLimit
// bytes; it is written whole under another name and renamed into place,
// so that a reader never meets half of it. It holds words each ended by a
// zero byte (interface names and arguments are bytes): a heading, the
// boot and network namespace it was written for (their identities: a
// release of another boot's or namespace's is none of this one's), then
// per release its interface index and name, the client's name, and the
// command's words, counted ("-" for none).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/net/client_command.h"
#include "device/net/files.h"

namespace dev::net {

inline constexpr size_t kReleasedLimit = 64 * 1024;
inline constexpr size_t kReleasedEntries = 32;

struct Released {
  uint32_t index = 0;
  std::string interface;
  std::string client;  // its name
  std::optional<Command> again;
  bool operator==(const Released&) const = default;
};

// The file's text for the releases of one scope (a boot and network
// namespace): the newest last, and as many of the newest as fit
// kReleasedEntries and kReleasedLimit.
std::string ReleasedText(std::string_view scope, const std::vector<Released>& releases);

// The releases of a text written for the scope; nothing for a text that is
// not whole or not of that scope.
std::optional<std::vector<Released>> ReadReleasedText(std::string_view text, std::string_view scope);

// The file as its user may trust it: nothing for one the user does not
// own, that another user may read or write, that is no regular file or is
// larger than kReleasedLimit (the reason goes to the trace).
std::optional<FileContents> ReadReleasedFile(const std::string& path, uid_t user);

// Writes the text as the file, whole; the new file's identity, or nothing
// when it cannot be written (the reason goes to the trace).
std::optional<FileIdentity> WriteReleasedFile(const std::string& path, const std::string& text);

}  // namespace dev::net
