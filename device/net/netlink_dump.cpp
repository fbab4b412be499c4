#include "device/net/netlink_dump.h"

#include <libmnl/libmnl.h>
#include <linux/if_addr.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <span>

#include "device/core/trace.h"
#include "device/net/netlink_walk.h"

namespace dev::net {
namespace {

// Kernel dump replies fill at most this much of a read.
constexpr size_t kChunk = 32768;
constexpr int kAttempts = 5;

template <typename Header>
Header* PutDumpHeader(char* buffer, uint16_t type, uint32_t seq) {
  nlmsghdr* nlh = mnl_nlmsg_put_header(buffer);
  nlh->nlmsg_type = type;
  nlh->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  nlh->nlmsg_seq = seq;
  return static_cast<Header*>(mnl_nlmsg_put_extra_header(nlh, sizeof(Header)));
}

class RouteSocket final : public DumpChannel {
 public:
  explicit RouteSocket(mnl_socket* socket) : socket_(socket) {}
  bool Send(const nlmsghdr* request) override {
    if (mnl_socket_sendto(socket_.get(), request, request->nlmsg_len) >= 0) return true;
    core::Trace("net: netlink: sending a dump request: ", core::Errno{errno});
    return false;
  }
  ssize_t Receive(std::span<unsigned char> buffer) override {
    const ssize_t n = mnl_socket_recvfrom(socket_.get(), buffer.data(), buffer.size());
    if (n < 0) core::Trace("net: netlink: receiving a dump: ", core::Errno{errno});
    return n;
  }
  uint32_t Port() const override { return mnl_socket_get_portid(socket_.get()); }

 private:
  MnlSocket socket_;
};

enum class Outcome { kMore, kDone, kFailed };

// The dump a request asks for, as the trace names it.
const char* DumpName(const nlmsghdr* request) {
  switch (request->nlmsg_type) {
    case RTM_GETLINK:
      return "link dump";
    case RTM_GETADDR:
      return "address dump";
    case RTM_GETROUTE:
      return "route dump";
  }
  return "dump";
}

int CollectMessage(const nlattr* attr, void* data) {
  if (mnl_attr_get_type(attr) == NLMSGERR_ATTR_MSG) {
    const auto* text = static_cast<const char*>(mnl_attr_get_payload(attr));
    *static_cast<std::string*>(data) = std::string(text, strnlen(text, mnl_attr_get_payload_len(attr)));
  }
  return MNL_CB_OK;
}

void TraceKernelError(const char* dump, const char* said, const KernelError& e) {
  if (e.message.empty()) {
    core::Trace("net: netlink ", dump, ": ", said, " ", core::Errno{e.error});
  } else {
    core::Trace("net: netlink ", dump, ": ", said, " ", core::Errno{e.error}, ": ", e.message);
  }
}

// Checks one read of replies to the request seq. Every message must be a
// reply to it, whole; ERROR fails the dump, DONE ends it; a message marked
// interrupted marks the whole dump so.
Outcome CheckChunk(std::span<const unsigned char> chunk, const nlmsghdr* asked, uint32_t port, const char* dump,
                   bool& interrupted) {
  const uint32_t seq = asked->nlmsg_seq;
  const bool dumped = asked->nlmsg_flags & NLM_F_DUMP;
  int len = static_cast<int>(chunk.size());
  const auto* nlh = reinterpret_cast<const nlmsghdr*>(chunk.data());
  while (WholeMessage(nlh, len)) {
    if (!mnl_nlmsg_seq_ok(nlh, seq) || !mnl_nlmsg_portid_ok(nlh, port)) {
      core::Trace("net: netlink ", dump, ": a reply to another request (sequence ", nlh->nlmsg_seq, ", port ",
                  nlh->nlmsg_pid, ")");
      return Outcome::kFailed;
    }
    if (nlh->nlmsg_flags & NLM_F_DUMP_INTR) interrupted = true;
    if (nlh->nlmsg_type == NLMSG_ERROR) {
      const KernelError e = ErrorOf(nlh);
      // The acknowledgement after a single answer; no such link to a link
      // asked for by name.
      if (!dumped && (e.error == 0 || e.error == ENODEV)) return Outcome::kDone;
      TraceKernelError(dump, "the kernel said", e);
      return Outcome::kFailed;
    }
    if (nlh->nlmsg_type == NLMSG_DONE) {
      // A dump that finds nothing to give may end with an error all the
      // same (a routing table not made yet: ENOENT): what it gave is all.
      if (const KernelError e = ErrorOf(nlh); e.error != 0) TraceKernelError(dump, "the kernel ended it with", e);
      return Outcome::kDone;
    }
    nlh = mnl_nlmsg_next(nlh, &len);
  }
  if (len == 0) return Outcome::kMore;
  core::Trace("net: netlink ", dump, ": a message cut short");
  return Outcome::kFailed;
}

uint32_t NextSequence() {
  static std::atomic<uint32_t> next{static_cast<uint32_t>(time(nullptr))};
  return next++;
}

// One run of the dump, read to its end; false when it failed.
bool RunOnce(DumpChannel& channel, const DumpRequest& request, std::span<unsigned char> buffer,
             const ChunkHandler& onChunk, bool& interrupted) {
  char req[MNL_SOCKET_BUFFER_SIZE];
  const uint32_t seq = NextSequence();
  const nlmsghdr* asked = request(req, seq);
  const char* dump = DumpName(asked);
  if (!channel.Send(asked)) return false;
  const uint32_t port = channel.Port();
  interrupted = false;
  for (;;) {
    const ssize_t n = channel.Receive(buffer);
    if (n <= 0) {
      if (n == 0) core::Trace("net: netlink ", dump, ": no reply");
      return false;
    }
    const std::span<const unsigned char> chunk(buffer.data(), static_cast<size_t>(n));
    const Outcome o = CheckChunk(chunk, asked, port, dump, interrupted);
    if (o == Outcome::kFailed) return false;
    if (!interrupted) onChunk(chunk);
    if (o == Outcome::kDone) return true;
  }
}

}  // namespace

void MnlSocketCloser::operator()(mnl_socket* s) const { mnl_socket_close(s); }

KernelError ErrorOf(const nlmsghdr* nlh) {
  KernelError e;
  const size_t payload = mnl_nlmsg_get_payload_len(nlh);
  int code = 0;
  if (payload < sizeof code) return e;
  std::memcpy(&code, mnl_nlmsg_get_payload(nlh), sizeof code);
  e.error = -code;
  if (!(nlh->nlmsg_flags & NLM_F_ACK_TLVS)) return e;
  // An ERROR carries the request's header (and, uncapped, the request)
  // before its attributes; a DONE only its code.
  size_t offset = sizeof code;
  if (nlh->nlmsg_type == NLMSG_ERROR) {
    nlmsgerr err;
    if (payload < sizeof err) return e;
    std::memcpy(&err, mnl_nlmsg_get_payload(nlh), sizeof err);
    const bool capped = nlh->nlmsg_flags & NLM_F_CAPPED;
    if (!capped && err.msg.nlmsg_len < sizeof(nlmsghdr)) return e;
    offset = sizeof err + (capped ? 0 : err.msg.nlmsg_len - sizeof(nlmsghdr));
  }
  if (MNL_ALIGN(offset) > payload) return e;
  mnl_attr_parse(nlh, static_cast<unsigned>(offset), CollectMessage, &e.message);
  return e;
}

nlmsghdr* LinkDumpRequest(char* buffer, uint32_t seq) {
  auto* ifi = PutDumpHeader<ifinfomsg>(buffer, RTM_GETLINK, seq);
  ifi->ifi_family = AF_UNSPEC;
  auto* nlh = reinterpret_cast<nlmsghdr*>(buffer);
  // The records never read counters. The kernel then leaves out those of
  // virtual functions, the costly ones; a link's own it always adds.
  mnl_attr_put_u32(nlh, IFLA_EXT_MASK, RTEXT_FILTER_SKIP_STATS);
  return nlh;
}

namespace {

nlmsghdr* AddressesOf(char* buffer, uint32_t seq, unsigned char family) {
  auto* ifa = PutDumpHeader<ifaddrmsg>(buffer, RTM_GETADDR, seq);
  ifa->ifa_family = family;
  return reinterpret_cast<nlmsghdr*>(buffer);
}

nlmsghdr* MainRoutesOf(char* buffer, uint32_t seq, unsigned char family) {
  auto* rtm = PutDumpHeader<rtmsg>(buffer, RTM_GETROUTE, seq);
  rtm->rtm_family = family;
  rtm->rtm_table = RT_TABLE_MAIN;
  return reinterpret_cast<nlmsghdr*>(buffer);
}

}  // namespace

nlmsghdr* AddressDumpRequest(char* buffer, uint32_t seq) { return AddressesOf(buffer, seq, AF_UNSPEC); }

nlmsghdr* Address4DumpRequest(char* buffer, uint32_t seq) { return AddressesOf(buffer, seq, AF_INET); }

nlmsghdr* Address6DumpRequest(char* buffer, uint32_t seq) { return AddressesOf(buffer, seq, AF_INET6); }

nlmsghdr* RouteDumpRequest(char* buffer, uint32_t seq) { return MainRoutesOf(buffer, seq, AF_INET); }

nlmsghdr* Route6DumpRequest(char* buffer, uint32_t seq) { return MainRoutesOf(buffer, seq, AF_INET6); }

DumpRequest NamedLinkRequest(std::string name) {
  return [name = std::move(name)](char* buffer, uint32_t seq) {
    nlmsghdr* nlh = LinkDumpRequest(buffer, seq);
    nlh->nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
    mnl_attr_put_strz(nlh, IFLA_IFNAME, name.c_str());
    return nlh;
  };
}

DumpRequest OnLinkAlone(DumpRequest dump, uint32_t link) {
  return [dump = std::move(dump), link](char* buffer, uint32_t seq) {
    nlmsghdr* nlh = dump(buffer, seq);
    if (nlh->nlmsg_type == RTM_GETADDR)
      static_cast<ifaddrmsg*>(mnl_nlmsg_get_payload(nlh))->ifa_index = link;
    else
      mnl_attr_put_u32(nlh, RTA_OIF, link);
    return nlh;
  };
}

std::unique_ptr<DumpChannel> OpenDumpChannel() {
  mnl_socket* s = mnl_socket_open(NETLINK_ROUTE);
  if (s == nullptr) {
    core::Trace("net: netlink: opening a route socket: ", core::Errno{errno});
    return nullptr;
  }
  auto channel = std::make_unique<RouteSocket>(s);
  int on = 1;
  // With its reasons in words, where the kernel has them.
  mnl_socket_setsockopt(s, NETLINK_EXT_ACK, &on, sizeof on);
  // Without strict checking the kernel ignores the route dump's table filter.
  if (mnl_socket_setsockopt(s, NETLINK_GET_STRICT_CHK, &on, sizeof on) < 0 ||
      mnl_socket_bind(s, 0, MNL_SOCKET_AUTOPID) < 0) {
    core::Trace("net: netlink: setting up a route socket: ", core::Errno{errno});
    return nullptr;
  }
  return channel;
}

bool Dump(DumpChannel& channel, const DumpRequest& request, const ChunkHandler& onChunk,
          const std::function<void()>& onRestart) {
  // Left unfilled: the kernel writes what is read.
  const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kChunk);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    bool interrupted = false;
    if (!RunOnce(channel, request, {buffer.get(), kChunk}, onChunk, interrupted)) return false;
    if (!interrupted) return true;
    core::Trace("net: netlink: a dump interrupted by a change of the kernel's tables");
    onRestart();
  }
  core::Trace("net: netlink: a dump interrupted ", kAttempts, " times in a row: given up");
  return false;
}

bool Dump(const DumpRequest& request, const ChunkHandler& onChunk, const std::function<void()>& onRestart) {
  const auto channel = OpenDumpChannel();
  return channel && Dump(*channel, request, onChunk, onRestart);
}

}  // namespace dev::net
