// Taking a link up or down as `ip link set` and networkctl do: one
// RTM_SETLINK that changes IFF_UP alone, acknowledged by the kernel, which
// lets only a user with the right to change links (CAP_NET_ADMIN) do it.
#pragma once

#include <cstdint>

namespace dev::net {

// 0 once the kernel has done it, else its errno.
int SetLinkUp(uint32_t index, bool up);

}  // namespace dev::net
