// dhcpcd's lease file: the server's raw DHCP message as it came.
#include <cstring>

#include "device/net/clients/dhcpcd/dhcpcd.h"

namespace dev::net::dhcpcd {
namespace {

// Offsets into the message: the options start right behind the four bytes of the cookie, 236 + 4 =
// 240.
constexpr size_t kYiaddr = 16;
constexpr size_t kCookie = 236;
constexpr size_t kOptions = 240;
constexpr unsigned char kMagic[4] = {99, 130, 83, 99};
constexpr unsigned char kBootReply = 2;

enum : unsigned char {
  kPad = 0,
  kNetbiosNameServers = 44,
  kLeaseTime = 51,
  kServerId = 54,
  kEnd = 255,
};

// Keeps the bytes in the order they have in the message, as addresses are stored; ReadHost32 is
// for numbers.
uint32_t Read32(const unsigned char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Most significant byte first: 0, 1, 81, 128 gives 65536 + 20736 + 128 = 86400.
uint32_t ReadHost32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

std::optional<Lease> ParseDhcpMessage(std::span<const unsigned char> m, int64_t issuedAt) {
  if (m.size() < kOptions || m[0] != kBootReply || std::memcmp(&m[kCookie], kMagic, 4) != 0)
    return std::nullopt;
  Lease lease;
  lease.address = Read32(&m[kYiaddr]);
  std::optional<uint32_t> leaseTime;
  size_t at = kOptions;
  while (at < m.size() && m[at] != kEnd) {
    const unsigned char code = m[at];
    // Padding is a single byte without a length, so it must be stepped over before a length is
    // read.
    if (code == kPad) {
      ++at;
      continue;
    }
    // The first test guards the length byte, the second the value. An option that runs past the
    // end discards the whole message, while a missing end marker is accepted.
    if (at + 2 > m.size() || at + 2 + m[at + 1] > m.size()) return std::nullopt;
    const unsigned char len = m[at + 1];
    const unsigned char* v = &m[at + 2];
    if (code == kServerId && len == 4) lease.server = Read32(v);
    if (code == kLeaseTime && len == 4) leaseTime = ReadHost32(v);
    if (code == kNetbiosNameServers && len % 4 == 0)
      for (size_t i = 0; i < len; i += 4) lease.wins.push_back(Read32(v + i));
    at += 2 + len;
  }
  if (lease.address == 0) return std::nullopt;
  if (leaseTime) SetLeaseTimes(lease, issuedAt, *leaseTime);
  return lease;
}

}  // namespace dev::net::dhcpcd
