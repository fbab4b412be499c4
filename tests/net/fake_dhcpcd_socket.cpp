/*
 * Serves one canned reply on a Unix socket from a background thread, one client at a time. The
 * constructor has the socket listening before it starts the thread, so a client may connect as
 * soon as it returns. Each complete request is split into arguments and stored under the mutex,
 * which the test's thread also takes to read them. A byte in the stop pipe ends the thread.
 */
#include "tests/net/fake_dhcpcd_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string_view>

namespace net_test {
namespace {

// Length 10 counts the closing zero byte, which is part of the end mark.
constexpr std::string_view kVersion("--version\0", 10);

// The input must end with kVersion, as Serve checks first. "-U\0eth0\0--version\0" gives {"-U",
// "eth0"}.
std::vector<std::string> Arguments(std::string_view bytes) {
  bytes.remove_suffix(kVersion.size());
  std::vector<std::string> args;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\0');
    std::string a(bytes.substr(0, end));
    if (!a.empty() && a.back() == '\n') a.pop_back();
    args.push_back(a);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  }
  return args;
}

}  // namespace

FakeDhcpcdSocket::FakeDhcpcdSocket(const std::string& path, std::string reply) : reply_(std::move(reply)) {
  listening_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (listening_ < 0 || bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      chmod(path.c_str(), 0666) != 0 || listen(listening_, 8) != 0 || pipe2(stop_, O_CLOEXEC) != 0)
    throw std::runtime_error("cannot serve " + path);
  server_ = std::thread([this] { Serve(); });
}

FakeDhcpcdSocket::~FakeDhcpcdSocket() {
  // Wakes the poll in Serve; the descriptors are closed only after the join, when the thread no
  // longer uses them.
  [[maybe_unused]] const ssize_t n = write(stop_[1], "x", 1);
  server_.join();
  for (int fd : {listening_, stop_[0], stop_[1]}) close(fd);
}

std::vector<std::vector<std::string>> FakeDhcpcdSocket::Requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

void FakeDhcpcdSocket::Serve() {
  for (;;) {
    pollfd p[2] = {{listening_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0 || (p[1].revents & POLLIN)) return;
    const int client = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::string request;
    char buffer[4096];
    // A stream may deliver a request in pieces, so reading goes on until the end mark or until the
    // client closes.
    while (!std::string_view(request).ends_with(kVersion)) {
      const ssize_t n = recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
    }
    if (std::string_view(request).ends_with(kVersion)) {
      {
        // Stored before the reply is sent, so a client that has its answer will find its request
        // in Requests().
        const std::lock_guard lock(mutex_);
        requests_.push_back(Arguments(request));
      }
      [[maybe_unused]] const ssize_t n = send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    }
    close(client);
  }
}

}  // namespace net_test
