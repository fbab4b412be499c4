#include "device/net/kernel_mirror.h"

#include <libmnl/libmnl.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "device/core/namespaces.h"
#include "device/core/trace.h"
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

MnlSocket Subscribe() {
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
  if (mnl_socket_bind(s.get(), RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE, MNL_SOCKET_AUTOPID) < 0) {
    core::Trace("net: netlink: subscribing to links, addresses and routes: ", core::Errno{errno});
    return nullptr;
  }
  return s;
}

}  // namespace

KernelMirror::KernelMirror() : buffer_(kRead) {}

KernelMirror::~KernelMirror() = default;

const MirrorView* KernelMirror::Now() {
  const auto space = NetworkNamespace();
  if (!space) return nullptr;
  if (!socket_ || *space != space_) {
    if (!Start(*space)) return nullptr;
  } else if (!TakeQueued() && !DumpAll()) {
    return nullptr;
  }
  if (mirror_.AddressesStale() && !DumpAddresses()) return nullptr;
  if (mirror_.RoutesStale() && !DumpRoutes()) return nullptr;
  view_.emplace(MirrorView{mirror_.Tables(), (starts_ << 40) + mirror_.Generation()});
  return &*view_;
}

bool KernelMirror::Start(ino_t space) {
  view_.reset();
  mirror_ = TableMirror{};
  ++starts_;
  // Subscribed before the dumps: nothing that changes after them is missed.
  socket_ = Subscribe();
  space_ = space;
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
  auto links = DumpRecords(LinkDumpRequest, ParseLinks);
  if (!links) return false;
  mirror_.SetLinks(std::move(*links));
  return DumpAddresses() && DumpRoutes();
}

bool KernelMirror::DumpAddresses() {
  const uint32_t now = SinceBootCentiseconds();
  auto addresses = DumpRecords(AddressDumpRequest, ParseAddresses);
  if (addresses) mirror_.SetAddresses(std::move(*addresses), now);
  return addresses.has_value();
}

bool KernelMirror::DumpRoutes() {
  auto routes = DumpRecords(RouteDumpRequest, ParseRoutes);
  if (routes) mirror_.SetRoutes(std::move(*routes));
  return routes.has_value();
}

uint32_t SinceBootCentiseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(ts.tv_sec * 100 + ts.tv_nsec / 10000000);
}

const MirrorView* CurrentTables() { return Current().mirror.Now(); }

}  // namespace dev::net
