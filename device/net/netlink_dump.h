// One rtnetlink dump: a request, then every read of its replies, checked
// strictly (sequence and port, DONE and ERROR) and handed on as it comes,
// so that a dump of thousands of links never has to be held whole.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <vector>

namespace dev::net {

// What a dump asks for: message type (RTM_GETLINK, RTM_GETADDR,
// RTM_GETROUTE) and address family.
struct DumpRequest {
  uint16_t type;
  uint8_t family;
};

// A whole number of reply messages; parsers skip all but data.
using ChunkHandler = std::function<void(std::span<const unsigned char>)>;

// Runs the dump on a socket of its own and gives each read to onChunk. When
// the kernel's tables change under it, the dump is interrupted and run
// again (a few times at most): onRestart then drops what came so far.
bool Dump(DumpRequest request, const ChunkHandler& onChunk, const std::function<void()>& onRestart);

// A dump parsed into records by parse (ParseLinks and the like).
template <typename T>
std::optional<std::vector<T>> DumpRecords(DumpRequest request,
                                          std::vector<T> (*parse)(std::span<const unsigned char>)) {
  std::vector<T> records;
  const bool ok = Dump(
      request,
      [&](std::span<const unsigned char> chunk) {
        std::vector<T> part = parse(chunk);
        records.insert(records.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
      },
      [&] { records.clear(); });
  if (!ok) return std::nullopt;
  return records;
}

}  // namespace dev::net
