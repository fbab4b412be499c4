/*
 * Lays adapters out as a chain of IP_ADAPTER_INFO records in a single buffer, with the text
 * helpers that fill them. AdapterRecordsSize gives the space, and WriteAdapterRecords then fills
 * it from the same adapters: records first, overflow address entries after them. WriteOne takes
 * those entries through a cursor that runs on from one adapter to the next, so the order of
 * adapters fixes where each entry lands.
 */
#include "device/net/records.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace dev::net {
namespace {

bool Continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The character of the well-formed UTF-8 sequence at text[at] and its
// length; length 0 when the bytes there are no such sequence.
std::pair<char32_t, size_t> DecodeAt(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  // Lead bytes that start no sequence of the shortest form (0x80..0xC1,
  // past 0xF4), and the second bytes' limits that keep out overlong forms,
  // surrogates and values past U+10FFFF.
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // The length check comes before any read past the lead byte, so a sequence cut off by the end of
  // the text counts as malformed.
  if (lead < 0xC2 || lead > 0xF4 || at + length > text.size()) return {0, 0};
  const auto second = static_cast<unsigned char>(text[at + 1]);
  const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  if (second < low || second > high) return {0, 0};
  // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For E2
  // 82 AC it gives 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, which is U+20AC.
  char32_t c = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[at + i]);
    if (!Continuation(b)) return {0, 0};
    c = (c << 6) | (b & 0x3F);
  }
  return {c, length};
}

size_t Extra(size_t count) { return count > 1 ? count - 1 : 0; }

void SetAddress(IP_ADDR_STRING& entry, uint32_t address) {
  FormatAddress(address, entry.IpAddress);
  entry.Context = address;
}

// Mask of a prefix length, network order.
uint32_t Mask(uint8_t prefix) {
  // Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined; the prefix must
  // not exceed 32. Prefix 20 shifts by 12 and gives 0xFFFFF000, or 255.255.240.0.
  const uint32_t host = prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix);
  // Bytes are written highest first, so the result is in network order whatever the host's byte
  // order.
  const unsigned char b[4] = {static_cast<unsigned char>(host >> 24), static_cast<unsigned char>(host >> 16),
                              static_cast<unsigned char>(host >> 8), static_cast<unsigned char>(host)};
  uint32_t net;
  std::memcpy(&net, b, 4);
  return net;
}

void WriteOne(const Adapter& a, IP_ADAPTER_INFO& r, IP_ADDR_STRING*& spare) {
  r.ComboIndex = a.link.index;
  CopyText(r.AdapterName, sizeof r.AdapterName, a.link.name);
  // The name is the one the platform matches, byte for byte; the
  // description only the program shows.
  CopyText(r.Description, sizeof r.Description, ShowableText(a.description));
  // The length is cut to the size of the record's array before it is used as the copy length.
  r.AddressLength = static_cast<UINT>(std::min<size_t>(a.link.hardwareLength, MAX_ADAPTER_ADDRESS_LENGTH));
  std::memcpy(r.Address, a.link.hardware.data(), r.AddressLength);
  r.Index = a.link.index;
  r.Type = a.type;
  r.DhcpEnabled = a.lease ? 1 : 0;
  r.CurrentIpAddress = &r.IpAddressList;
  // Without an address or a gateway the platform lists 0.0.0.0.
  SetAddress(r.IpAddressList, 0);
  FormatAddress(0, r.IpAddressList.IpMask);
  SetAddress(r.GatewayList, 0);
  FillList(r.IpAddressList, a.addresses, spare, [](IP_ADDR_STRING& e, const Address& addr) {
    SetAddress(e, addr.address);
    FormatAddress(Mask(addr.prefix), e.IpMask);
  });
  FillList(r.GatewayList, a.gateways, spare, SetAddress);
  // Without a lease the server, WINS and time fields keep the initial values WriteAdapterRecords
  // gave them.
  if (!a.lease) return;
  if (a.lease->server != 0) SetAddress(r.DhcpServer, a.lease->server);
  r.HaveWins = a.lease->wins.empty() ? FALSE : TRUE;
  if (a.lease->wins.size() > 0) SetAddress(r.PrimaryWinsServer, a.lease->wins[0]);
  if (a.lease->wins.size() > 1) SetAddress(r.SecondaryWinsServer, a.lease->wins[1]);
  r.LeaseObtained = ClampLeaseTime(a.lease->obtained);
  r.LeaseExpires = ClampLeaseTime(a.lease->expires);
}

}  // namespace

void CopyText(char* out, size_t capacity, std::string_view text) {
  // With no capacity there is no room even for the terminator, and capacity - 1 below would wrap
  // to a huge count.
  if (capacity == 0) return;
  const size_t n = std::min(capacity - 1, text.size());
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

std::string ShowableText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    const auto [c, length] = DecodeAt(utf8, at);
    // Code points up to U+00FF fit in one output byte; a larger one gives a single "?" for its
    // whole sequence, while malformed input gives one "?" per byte skipped.
    out += length > 0 && c <= 0xFF ? static_cast<char>(c) : '?';
    at += length > 0 ? length : 1;
  }
  return out;
}

void FormatAddress(uint32_t address, IP_ADDRESS_STRING& out) {
  unsigned char b[4];
  // The address is in network order, so its bytes in memory are already in the order they are
  // printed.
  std::memcpy(b, &address, 4);
  char* at = out.String;  // at most 15 characters and the zero
  for (int i = 0; i < 4; ++i) {
    if (i > 0) *at++ = '.';
    const unsigned v = b[i];
    if (v >= 100) *at++ = static_cast<char>('0' + v / 100);
    // The test is on the whole value, not the tens digit, so 205 keeps its middle zero, while 7
    // prints as one digit.
    if (v >= 10) *at++ = static_cast<char>('0' + v / 10 % 10);
    *at++ = static_cast<char>('0' + v % 10);
  }
  *at = '\0';
}

// 2147483648, one past the signed 32-bit range, becomes 2147483647 instead of a negative time.
LEASETIME ClampLeaseTime(int64_t seconds) {
  return static_cast<LEASETIME>(std::clamp<int64_t>(seconds, std::numeric_limits<LEASETIME>::min(),
                                                    std::numeric_limits<LEASETIME>::max()));
}

size_t AdapterRecordsSize(const std::vector<Adapter>& adapters) {
  size_t entries = 0;
  // An adapter with 3 addresses and 2 gateways adds 2 + 1 = 3 entries.
  for (const Adapter& a : adapters) entries += Extra(a.addresses.size()) + Extra(a.gateways.size());
  return adapters.size() * sizeof(IP_ADAPTER_INFO) + entries * sizeof(IP_ADDR_STRING);
}

void WriteAdapterRecords(const std::vector<Adapter>& adapters, void* buffer) {
  auto* records = static_cast<IP_ADAPTER_INFO*>(buffer);
  auto* spare = reinterpret_cast<IP_ADDR_STRING*>(records + adapters.size());
  for (size_t i = 0; i < adapters.size(); ++i) {
    // Each record is value-initialized before WriteOne runs, as WriteOne leaves some fields
    // untouched and relies on their initial values.
    IP_ADAPTER_INFO& r = *new (&records[i]) IP_ADAPTER_INFO{};
    WriteOne(adapters[i], r, spare);
    r.Next = i + 1 < adapters.size() ? &records[i + 1] : nullptr;
  }
}

}  // namespace dev::net
