// One rtnetlink dump: a request, then every read of its replies, checked
// strictly (sequence and port, DONE and ERROR, interrupted dumps) and handed
// on as it comes, so that a dump of thousands of links never has to be held
// whole. The replies come through a channel, so that tests replay them. Why
// a dump failed (the kernel's errno and words) goes to the diagnostic trace.
#pragma once

#include <linux/netlink.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct mnl_socket;

namespace dev::net {

// A libmnl socket, closed when it goes.
struct MnlSocketCloser {
  void operator()(mnl_socket* s) const;
};
using MnlSocket = std::unique_ptr<mnl_socket, MnlSocketCloser>;

// Writes one dump request with this sequence number at the start of a
// buffer of MNL_SOCKET_BUFFER_SIZE bytes.
using DumpRequest = std::function<nlmsghdr*(char* buffer, uint32_t seq)>;

// Links, asked for without their statistics (the records never read them).
nlmsghdr* LinkDumpRequest(char* buffer, uint32_t seq);
// IPv4 and IPv6 addresses, in one dump.
nlmsghdr* AddressDumpRequest(char* buffer, uint32_t seq);
// IPv4 addresses alone, and IPv6 addresses alone.
nlmsghdr* Address4DumpRequest(char* buffer, uint32_t seq);
nlmsghdr* Address6DumpRequest(char* buffer, uint32_t seq);
// IPv4 routes of the main table.
nlmsghdr* RouteDumpRequest(char* buffer, uint32_t seq);
// IPv6 routes of the main table.
nlmsghdr* Route6DumpRequest(char* buffer, uint32_t seq);
// One link asked for by its name, not dumped: the kernel answers with it
// and an acknowledgement, or, when no link has that name, with ENODEV,
// which Dump takes for an answer without links.
DumpRequest NamedLinkRequest(std::string name);
// An address or route dump of the link of that index alone: its addresses,
// the routes through it.
DumpRequest OnLinkAlone(DumpRequest dump, uint32_t link);

// Where a dump request goes and its replies come from.
class DumpChannel {
 public:
  virtual ~DumpChannel() = default;
  virtual bool Send(const nlmsghdr* request) = 0;
  // One read of replies: the bytes read, or -1.
  virtual ssize_t Receive(std::span<unsigned char> buffer) = 0;
  // The port the replies are addressed to.
  virtual uint32_t Port() const = 0;
};

// A route socket of its own, with strict checking of dump requests (so that
// the kernel honours their filters).
std::unique_ptr<DumpChannel> OpenDumpChannel();

// The kernel's reason in an ERROR or DONE message: its errno (0: none) and,
// where it gave one (an extended acknowledgement), its text.
struct KernelError {
  int error = 0;
  std::string message;
};
KernelError ErrorOf(const nlmsghdr* message);

// A whole number of reply messages; parsers skip all but data.
using ChunkHandler = std::function<void(std::span<const unsigned char>)>;

// Runs the dump and gives each read to onChunk. A dump that the kernel
// marks interrupted (its tables changed under it) is read to its end and
// run again, a few times at most: onRestart then drops what came so far.
// False on a reply that is not this dump's, an error, or a cut message.
bool Dump(DumpChannel& channel, const DumpRequest& request, const ChunkHandler& onChunk,
          const std::function<void()>& onRestart);

// The same on a channel of its own.
bool Dump(const DumpRequest& request, const ChunkHandler& onChunk, const std::function<void()>& onRestart);

}  // namespace dev::net
