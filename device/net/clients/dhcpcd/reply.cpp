// dhcpcd's control socket: the frames of a reply.
#include <cstring>

#include "device/net/clients/dhcpcd/control.h"

namespace dev::net::dhcpcd {
namespace {

// A dump tells a few protocols of one interface, each in a few hundred
// bytes: anything far beyond is no reply of dhcpcd's.
constexpr size_t kMostFrames = 16;
constexpr size_t kLongestFrame = size_t{1} << 16;

}  // namespace

Reply SplitReply(std::string_view bytes, Asking asking) {
  Reply reply;
  const auto number = [&]() -> std::optional<size_t> {
    if (bytes.size() < sizeof(size_t)) return std::nullopt;
    size_t n = 0;
    std::memcpy(&n, bytes.data(), sizeof n);
    bytes.remove_prefix(sizeof n);
    return n;
  };
  size_t frames = 0;
  if (asking == Asking::kDump) {
    const auto count = number();
    if (!count) return Reply{};
    if (*count > kMostFrames) return Reply{Reply::State::kMalformed, {}};
    frames = *count;
  }
  // The dump's frames, then the version's.
  for (size_t i = 0; i <= frames; ++i) {
    const auto length = number();
    if (!length) return Reply{};
    if (*length > kLongestFrame) return Reply{Reply::State::kMalformed, {}};
    if (bytes.size() < *length) return Reply{};
    if (i < frames) reply.dump.emplace_back(bytes.substr(0, *length));
    bytes.remove_prefix(*length);
  }
  if (!bytes.empty()) return Reply{Reply::State::kMalformed, {}};
  reply.state = Reply::State::kComplete;
  return reply;
}

}  // namespace dev::net::dhcpcd
