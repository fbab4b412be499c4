#include "device/net/kernel_mirror.h"

#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cerrno>
#include <ctime>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/core/namespaces.h"
#include "device/core/trace.h"
#include "device/net/current_adapters.h"
#include "device/net/net_state.h"
#include "device/net/netlink_dump.h"

namespace dev::net {
namespace {

// Under a burst of changes the kernel queues this much before it drops
// notifications (and says so with ENOBUFS).
constexpr int kQueueBytes = 4 << 20;
// One notification fills at most this much of a read.
constexpr size_t kRead = 32768;

std::optional<ino_t> NetworkNamespace() {
  const auto space = core::OwnNamespace("net");
  if (!space) return std::nullopt;
  return space->inode;
}

MnlSocket Subscribe(bool ipv6) {
  MnlSocket s(mnl_socket_open2(NETLINK_ROUTE, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (!s) {
    core::Trace("net: netlink: opening the notification socket: ", core::Errno{errno});
    return nullptr;
  }
  const int fd = mnl_socket_get_fd(s.get());
  int size = kQueueBytes;
  // Only an administrator may pass the system's limit; anyone may ask.
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  const unsigned groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE |
                          (ipv6 ? RTMGRP_IPV6_IFADDR | RTMGRP_IPV6_ROUTE : 0);
  if (mnl_socket_bind(s.get(), groups, MNL_SOCKET_AUTOPID) < 0) {
    core::Trace("net: netlink: subscribing to links, addresses and routes: ", core::Errno{errno});
    return nullptr;
  }
  return s;
}

}  // namespace

KernelMirror::KernelMirror(Looks looks, TableScope scope)
    : looks_(looks), scope_(looks == Looks::kOnce ? std::move(scope) : TableScope{{}, scope.ipv6}),
      buffer_(looks == Looks::kOnce ? 0 : kRead) {}

KernelMirror::~KernelMirror() = default;

const MirrorView* KernelMirror::Now() {
  if (looks_ == Looks::kOnce && view_) return &*view_;
  const auto space = NetworkNamespace();
  if (!space) return nullptr;
  if (!socket_ || *space != space_) {
    if (!Start(*space)) return nullptr;
  } else if (!TakeQueued() && !DumpAll()) {
    return nullptr;
  }
  if (mirror_.AddressesStale() && !DumpAddresses4()) return nullptr;
  if (scope_.ipv6 && mirror_.Addresses6Stale() && !DumpAddresses6()) return nullptr;
  if (mirror_.RoutesStale() && !DumpRoutes()) return nullptr;
  if (scope_.ipv6 && mirror_.DefaultRoutes6Stale() && !DumpRoutes6()) return nullptr;
  view_.emplace(MirrorView{mirror_.Tables(), (starts_ << 40) + mirror_.Generation()});
  return &*view_;
}

bool KernelMirror::Start(ino_t space) {
  view_.reset();
  dumps_.reset();
  mirror_ = TableMirror{};
  ++starts_;
  space_ = space;
  if (looks_ == Looks::kOnce) return (!scope_.onlyLink.empty() && DumpOnlyLink()) || DumpTables();
  // Subscribed before the dumps: nothing that changes after them is missed.
  socket_ = Subscribe(scope_.ipv6);
  if (socket_ && DumpTables()) return true;
  socket_.reset();
  return false;
}

// Takes in every queued notification; false when some were lost.
bool KernelMirror::TakeQueued() {
  for (;;) {
    const ssize_t n = recv(mnl_socket_get_fd(socket_.get()), buffer_.data(), buffer_.size(), MSG_TRUNC);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n < 0) {
      core::Trace("net: netlink: notifications lost, ", core::Errno{errno}, ": every table dumped again");
      return false;
    }
    if (static_cast<size_t>(n) > buffer_.size() ||
        !mirror_.Apply({buffer_.data(), static_cast<size_t>(n)}, SinceBootCentiseconds())) {
      core::Trace("net: netlink: a notification cut short: every table dumped again");
      return false;
    }
  }
}

// After a loss: what is queued is older than the dumps about to be made.
bool KernelMirror::DumpAll() {
  while (recv(mnl_socket_get_fd(socket_.get()), buffer_.data(), buffer_.size(), MSG_TRUNC) >= 0 ||
         errno == ENOBUFS) {
  }
  if (DumpTables()) return true;
  socket_.reset();
  return false;
}

bool KernelMirror::DumpTables() {
  auto links = Records(LinkDumpRequest, ParseLinks);
  if (!links) return false;
  mirror_.SetLinks(std::move(*links));
  return DumpAddressesAndRoutes();
}

bool KernelMirror::DumpAddressesAndRoutes() {
  if (!scope_.ipv6) return DumpAddresses4() && DumpRoutes();
  return DumpAddresses() && DumpRoutes() && DumpRoutes6();
}

// The named link's tables alone; false when it is no adapter (or cannot be
// read), which every link's tables then answer.
bool KernelMirror::DumpOnlyLink() {
  auto links = Records(NamedLinkRequest(scope_.onlyLink), ParseLinks);
  if (!links || links->size() != 1 || !IsListed(links->front())) return false;
  onlyIndex_ = links->front().index;
  mirror_.SetLinks(std::move(*links));
  if (DumpAddressesAndRoutes()) return true;
  onlyIndex_ = 0;
  return false;
}

// The dump of every link's, or of the link held alone.
DumpRequest KernelMirror::Asked(DumpRequest every) const {
  return onlyIndex_ ? OnLinkAlone(std::move(every), onlyIndex_) : every;
}

// Both families' addresses in one dump.
bool KernelMirror::DumpAddresses() {
  const uint32_t now = SinceBootCentiseconds();
  std::vector<Address> addresses;
  std::vector<Address6> addresses6;
  const bool dumped = DumpOn(
      Asked(AddressDumpRequest),
      [&](std::span<const unsigned char> chunk) {
        for (Address& a : ParseAddresses(chunk)) addresses.push_back(a);
        for (Address6& a : ParseAddresses6(chunk)) addresses6.push_back(a);
      },
      [&] {
        addresses.clear();
        addresses6.clear();
      });
  if (!dumped) return false;
  mirror_.SetAddresses(std::move(addresses), now);
  mirror_.SetAddresses6(std::move(addresses6));
  return true;
}

// IPv4's alone, which the kernel reorders unannounced.
bool KernelMirror::DumpAddresses4() {
  const uint32_t now = SinceBootCentiseconds();
  auto addresses = Records(Asked(Address4DumpRequest), ParseAddresses);
  if (addresses) mirror_.SetAddresses(std::move(*addresses), now);
  return addresses.has_value();
}

bool KernelMirror::DumpAddresses6() {
  auto addresses = Records(Asked(Address6DumpRequest), ParseAddresses6);
  if (addresses) mirror_.SetAddresses6(std::move(*addresses));
  return addresses.has_value();
}

bool KernelMirror::DumpRoutes() {
  auto routes = Records(Asked(RouteDumpRequest), ParseRoutes);
  if (routes) mirror_.SetRoutes(std::move(*routes));
  return routes.has_value();
}

bool KernelMirror::DumpRoutes6() {
  auto routes = Records(Asked(Route6DumpRequest), ParseDefaultRoutes6);
  if (routes) mirror_.SetDefaultRoutes6(std::move(*routes));
  return routes.has_value();
}

// A dump on the mirror's one channel; after a failure, which may leave
// replies unread on it, the next dump opens a channel anew.
bool KernelMirror::DumpOn(const DumpRequest& request, const ChunkHandler& onChunk,
                          const std::function<void()>& onRestart) {
  if (!dumps_) dumps_ = OpenDumpChannel();
  if (dumps_ && Dump(*dumps_, request, onChunk, onRestart)) return true;
  dumps_.reset();
  return false;
}

// A dump parsed into links, addresses or routes by parse (ParseLinks and
// the like).
template <typename T>
std::optional<std::vector<T>> KernelMirror::Records(const DumpRequest& request,
                                                    std::vector<T> (*parse)(std::span<const unsigned char>)) {
  std::vector<T> parsed;
  const bool ok = DumpOn(
      request,
      [&](std::span<const unsigned char> chunk) {
        std::vector<T> part = parse(chunk);
        parsed.insert(parsed.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
      },
      [&] { parsed.clear(); });
  if (!ok) return std::nullopt;
  return parsed;
}

uint32_t SinceBootCentiseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(ts.tv_sec * 100 + ts.tv_nsec / 10000000);
}

const MirrorView* CurrentTables() { return Current().mirror.Now(); }

}  // namespace dev::net
