// Walking a buffer of netlink messages.
#pragma once

#include <libmnl/libmnl.h>

#include <algorithm>
#include <cstdint>
#include <span>

namespace dev::net {

// Whether a whole message, padding included, starts here in len bytes.
// libmnl's own test takes the message's length as a signed number (a length
// of 2^32 - 1 would pass, and the walk would never move on) and leaves out
// the padding that its attribute walk then reads.
inline bool WholeMessage(const nlmsghdr* nlh, int len) {
  return mnl_nlmsg_ok(nlh, len) && MNL_ALIGN(uint64_t{nlh->nlmsg_len}) <= static_cast<uint64_t>(len);
}

// Calls fn(message) for each whole message of the buffer; false when bytes
// are left that are not a whole message.
template <typename Fn>
bool EachMessage(std::span<const unsigned char> messages, Fn fn) {
  int len = static_cast<int>(std::min<size_t>(messages.size(), INT32_MAX));
  const auto* nlh = reinterpret_cast<const nlmsghdr*>(messages.data());
  // A buffer that does not start on a message boundary holds nothing usable.
  if (reinterpret_cast<uintptr_t>(nlh) % alignof(nlmsghdr) != 0) return false;
  while (WholeMessage(nlh, len)) {
    fn(nlh);
    nlh = mnl_nlmsg_next(nlh, &len);
  }
  return len == 0;
}

}  // namespace dev::net
