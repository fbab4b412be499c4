// dhcpcd's control socket: the request and its "--version" in one
// message, and the reply read until it is whole.
#include "device/net/clients/dhcpcd/control.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "device/core/trace.h"
#include "device/core/unique_fd.h"
#include "device/core/wait.h"
#include "device/net/clients/processes.h"

namespace dev::net::dhcpcd {
namespace {

// {"dhcpcd", "-N", "eth0"} becomes dhcpcd\0-N\0eth0\n\0--version\0: the newline goes only behind
// the last argument, before its zero byte.
std::string Message(const Command& request) {
  std::string message;
  for (size_t i = 0; i < request.size(); ++i) {
    message += request[i];
    if (i + 1 == request.size()) message += '\n';
    message += '\0';
  }
  message += "--version";
  message += '\0';
  return message;
}

// A socket of its own, closed when it goes.
class Socket {
 public:
  // Non-blocking, so that connect, send and recv return at once and all waiting happens in Await,
  // where the deadline holds. If no socket could be made the descriptor is negative, which Connect
  // checks first.
  Socket() : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
  int fd() const { return fd_.get(); }

  // Until the socket has the event, or the deadline has passed.
  bool Await(short event, Deadline deadline) const {
    pollfd p{fd(), event, 0};
    // poll also reports errors and hang-ups nobody asked for; without the event itself they count
    // as not ready.
    return core::WaitReady({&p, 1}, deadline) && (p.revents & event);
  }

 private:
  core::UniqueFd fd_;
};

bool Connect(const Socket& s, const std::string& path, Deadline deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for its closing zero byte, which the copy below includes. errno is
  // set by hand for a path too long, because Ask builds its failure from errno.
  if (s.fd() < 0 || path.size() >= sizeof address.sun_path) {
    errno = s.fd() < 0 ? errno : ENAMETOOLONG;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (connect(s.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  return (errno == EAGAIN || errno == EINPROGRESS) && s.Await(POLLOUT, deadline);
}

// The process that serves the socket is dhcpcd in our namespaces: a
// socket in a shared /run may be that of a daemon in another network
// namespace, whose interfaces merely share our names.
bool ServedByOurDaemon(const SystemRoots& roots, const Socket& s) {
  ucred peer{};
  // If the credentials can't be had, the peer counts as not ours and the trace shows process 0.
  socklen_t size = sizeof peer;
  if (getsockopt(s.fd(), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && IsOurClientProcess(roots, peer.pid, "dhcpcd"))
    return true;
  core::Trace("net: dhcpcd: the socket's process ", peer.pid, " is no dhcpcd of our namespaces: not asked");
  return false;
}

// Meant for traces: nothing is quoted, so an argument with a space in it reads as two.
std::string Joined(const Command& request) {
  std::string text;
  for (const std::string& a : request) text += (text.empty() ? "" : " ") + a;
  return text;
}

// send may take only part of the message, so what went is cut off the front and the rest tried
// again. A full buffer is waited out until the deadline, and an interrupted call is repeated at
// once. MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE, which would by
// default end the process.
bool Send(const Socket& s, std::string_view message, Deadline deadline) {
  while (!message.empty()) {
    const ssize_t n = send(s.fd(), message.data(), message.size(), MSG_NOSIGNAL);
    if (n > 0) {
      message.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN && s.Await(POLLOUT, deadline)) {
      continue;
    } else if (!(n < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

}  // namespace

Answer Ask(const SystemRoots& roots, const std::string& socketPath, const Command& request, Asking asking,
           Deadline deadline) {
  const auto failed = [&](RequestResult::Kind kind, const char* why, std::optional<int> error = std::nullopt) {
    std::string words = error ? std::string(why) + " " + core::ErrnoText(*error) : std::string(why);
    if (core::Tracing()) core::Trace("net: dhcpcd: ", socketPath, " asked ", Joined(request), ": ", words);
    return Answer{std::nullopt, {kind, socketPath + ": " + words}};
  };
  const Socket s;
  if (!Connect(s, socketPath, deadline)) {
    // Saved first, before a later call can overwrite errno.
    const int error = errno;
    const bool refused = error == EACCES || error == EPERM;
    return failed(refused ? RequestResult::kRefused : RequestResult::kFailed, "no connection,", error);
  }
  // Checked before anything is sent, so that a daemon which fails the check never sees the action.
  // ServedByOurDaemon has already traced why.
  if (asking == Asking::kAction && !ServedByOurDaemon(roots, s)) return {std::nullopt, RequestResult::kFailed};
  if (!Send(s, Message(request), deadline)) return failed(RequestResult::kFailed, "not sent,", errno);
  std::string bytes;
  char buffer[4096];
  while (s.Await(POLLIN, deadline)) {
    const ssize_t n = recv(s.fd(), buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n < 0) return failed(RequestResult::kFailed, "no reply,", errno);
    if (n == 0) return failed(RequestResult::kFailed, "the daemon closed the socket before its reply was whole");
    bytes.append(buffer, static_cast<size_t>(n));
    // A reply may come in pieces, so everything received so far is split anew each time. With a
    // size_t of 8 bytes, an action's reply whose one frame is 6 bytes long is complete at 14 bytes
    // and partial at 10.
    Reply reply = SplitReply(bytes, asking);
    if (reply.state == Reply::State::kComplete) {
      if (core::Tracing())
        core::Trace("net: dhcpcd: ", socketPath, " asked ", Joined(request), ": answered, ", reply.dump.size(),
                    " frames");
      // For an action the list of frames is empty but present, and its presence is what tells the
      // caller that the request was answered.
      return {std::move(reply.dump), RequestResult::kAsked};
    }
    if (reply.state == Reply::State::kMalformed)
      return failed(RequestResult::kFailed, "a reply that is none of dhcpcd's");
  }
  return failed(RequestResult::kTimedOut, "no reply by the deadline");
}

}  // namespace dev::net::dhcpcd
