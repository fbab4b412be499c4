#include "device/net/netlink_dump.h"

#include "device/net/netlink_walk.h"

#include <libmnl/libmnl.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <ctime>
#include <memory>

namespace dev::net {
namespace {

struct SocketCloser {
  void operator()(mnl_socket* s) const { mnl_socket_close(s); }
};
using Socket = std::unique_ptr<mnl_socket, SocketCloser>;

// Kernel dump replies fill at most this much of a read.
constexpr size_t kChunk = 32768;
constexpr int kAttempts = 5;

enum class Outcome { kDone, kMore, kInterrupted, kFailed };

void BuildRequest(char* buf, DumpRequest request, uint32_t seq) {
  nlmsghdr* nlh = mnl_nlmsg_put_header(buf);
  nlh->nlmsg_type = request.type;
  nlh->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  nlh->nlmsg_seq = seq;
  if (request.type == RTM_GETLINK) {
    auto* ifi = static_cast<ifinfomsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(ifinfomsg)));
    ifi->ifi_family = request.family;
    // Counters are not read from links; leaving them out halves the dump.
    mnl_attr_put_u32(nlh, IFLA_EXT_MASK, RTEXT_FILTER_SKIP_STATS);
  } else if (request.type == RTM_GETADDR) {
    auto* ifa = static_cast<ifaddrmsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(ifaddrmsg)));
    ifa->ifa_family = request.family;
  } else {
    auto* rtm = static_cast<rtmsg*>(mnl_nlmsg_put_extra_header(nlh, sizeof(rtmsg)));
    rtm->rtm_family = request.family;
  }
}

// Checks one read of replies.
Outcome CheckChunk(const unsigned char* data, int len, uint32_t seq, uint32_t port) {
  const auto* nlh = reinterpret_cast<const nlmsghdr*>(data);
  while (WholeMessage(nlh, len)) {
    if (!mnl_nlmsg_seq_ok(nlh, seq) || !mnl_nlmsg_portid_ok(nlh, port)) return Outcome::kFailed;
    if (nlh->nlmsg_flags & NLM_F_DUMP_INTR) return Outcome::kInterrupted;
    if (nlh->nlmsg_type == NLMSG_ERROR) return Outcome::kFailed;
    if (nlh->nlmsg_type == NLMSG_DONE) return Outcome::kDone;
    nlh = mnl_nlmsg_next(nlh, &len);
  }
  return len == 0 ? Outcome::kMore : Outcome::kFailed;
}

Outcome RunOnce(DumpRequest request, std::vector<unsigned char>& buffer, const ChunkHandler& onChunk) {
  Socket sock(mnl_socket_open(NETLINK_ROUTE));
  if (!sock || mnl_socket_bind(sock.get(), 0, MNL_SOCKET_AUTOPID) < 0) return Outcome::kFailed;
  const uint32_t port = mnl_socket_get_portid(sock.get());
  const auto seq = static_cast<uint32_t>(time(nullptr));
  char req[MNL_SOCKET_BUFFER_SIZE];
  BuildRequest(req, request, seq);
  const auto* nlh = reinterpret_cast<const nlmsghdr*>(req);
  if (mnl_socket_sendto(sock.get(), req, nlh->nlmsg_len) < 0) return Outcome::kFailed;
  for (;;) {
    const ssize_t n = mnl_socket_recvfrom(sock.get(), buffer.data(), buffer.size());
    if (n <= 0) return Outcome::kFailed;
    const Outcome o = CheckChunk(buffer.data(), static_cast<int>(n), seq, port);
    if (o == Outcome::kFailed || o == Outcome::kInterrupted) return o;
    onChunk({buffer.data(), static_cast<size_t>(n)});
    if (o == Outcome::kDone) return o;
  }
}

}  // namespace

bool Dump(DumpRequest request, const ChunkHandler& onChunk, const std::function<void()>& onRestart) {
  std::vector<unsigned char> buffer(kChunk);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) onRestart();
    switch (RunOnce(request, buffer, onChunk)) {
      case Outcome::kDone:
        return true;
      case Outcome::kInterrupted:
        continue;
      default:
        return false;
    }
  }
  return false;
}

}  // namespace dev::net
