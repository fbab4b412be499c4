/*
 * Switches one link's IFF_UP flag with a single rtnetlink request on a socket opened for the call,
 * then reads until the reply to that request arrives. Socket failures other than an interrupted
 * receive return their errno.
 */
#include "device/net/link_switch.h"

#include <libmnl/libmnl.h>
#include <linux/if.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cerrno>
#include <ctime>

#include "device/net/netlink_dump.h"

namespace dev::net {

int SetLinkUp(uint32_t index, bool up) {
  const MnlSocket socket(mnl_socket_open2(NETLINK_ROUTE, SOCK_CLOEXEC));
  if (!socket || mnl_socket_bind(socket.get(), 0, MNL_SOCKET_AUTOPID) < 0) return errno;
  char buffer[MNL_SOCKET_BUFFER_SIZE];
  nlmsghdr* request = mnl_nlmsg_put_header(buffer);
  request->nlmsg_type = RTM_SETLINK;
  // Without NLM_F_ACK a success would bring no reply, and the loop below would go on waiting.
  request->nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
  const auto seq = static_cast<uint32_t>(time(nullptr));
  request->nlmsg_seq = seq;
  auto* link = static_cast<ifinfomsg*>(mnl_nlmsg_put_extra_header(request, sizeof(ifinfomsg)));
  link->ifi_family = AF_UNSPEC;
  link->ifi_index = static_cast<int>(index);
  link->ifi_flags = up ? IFF_UP : 0;
  // ifi_change is the mask of flags to set, so the zeros in ifi_flags leave the link's other flags
  // alone.
  link->ifi_change = IFF_UP;
  if (mnl_socket_sendto(socket.get(), request, request->nlmsg_len) < 0) return errno;
  const uint32_t port = mnl_socket_get_portid(socket.get());
  // The kernel acknowledges at once; the buffer takes the reply in place of
  // the request.
  for (;;) {
    const ssize_t n = mnl_socket_recvfrom(socket.get(), buffer, sizeof buffer);
    // A signal cut the wait short; the request is already sent, so only the receive is repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // The acknowledgement: an ERROR of code 0, or the kernel's errno.
    const auto* reply = reinterpret_cast<const nlmsghdr*>(buffer);
    int len = static_cast<int>(n);
    for (; mnl_nlmsg_ok(reply, len); reply = mnl_nlmsg_next(reply, &len))
      if (reply->nlmsg_type == NLMSG_ERROR && mnl_nlmsg_seq_ok(reply, seq) &&
          mnl_nlmsg_portid_ok(reply, port))
        return ErrorOf(reply).error;
  }
}

}  // namespace dev::net
