// Walking a buffer of netlink messages.
#pragma once

#include <libmnl/libmnl.h>

#include <cstdint>

namespace dev::net {

// Whether a whole message, padding included, starts here in len bytes.
// libmnl's own test takes the message's length as a signed number (a length
// of 2^32 - 1 would pass, and the walk would never move on) and leaves out
// the padding that its attribute walk then reads.
inline bool WholeMessage(const nlmsghdr* nlh, int len) {
  return mnl_nlmsg_ok(nlh, len) && MNL_ALIGN(uint64_t{nlh->nlmsg_len}) <= static_cast<uint64_t>(len);
}

}  // namespace dev::net
