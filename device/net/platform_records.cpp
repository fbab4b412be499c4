/*
 * Turns collected adapters into the platform's chained IP_ADAPTER_INFO records inside one
 * caller-supplied block. A caller sizes the block with AdapterRecordsSize, then passes the same
 * adapters to WriteAdapterRecords, which puts one record per adapter at the front and gives
 * WriteOne a shared cursor over the overflow entries behind them. That cursor has no bounds check,
 * so the counting and the writing must agree.
 */
#include "device/net/platform_records.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "device/core/dotted_quad.h"
#include "device/core/utf16.h"

namespace dev::net {
namespace {

// The first address or gateway sits inside the record itself, so a list of 0 or 1 needs no spare
// entry and a list of 3 needs 2.
size_t Extra(size_t count) { return count > 1 ? count - 1 : 0; }

// The chain as the panel reads it, whose last entry stays shown: the
// kernel's order, the one Linux uses moved last.
template <typename T>
std::vector<T> LastOfAll(const std::vector<T>& items, const T* used) {
  std::vector<T> chain;
  chain.reserve(items.size());
  // Entries are told apart by their place in memory, not by value, so used must point into items;
  // a pointer to an equal copy would list that entry twice. With {A, B, C} and used at A the chain
  // is B, C, A.
  for (const T& item : items)
    if (&item != used) chain.push_back(item);
  if (used != nullptr) chain.push_back(*used);
  return chain;
}

void SetAddress(IP_ADDR_STRING& entry, uint32_t address) {
  FormatAddress(address, entry.IpAddress);
  entry.Context = address;
}

void WriteOne(const Adapter& a, IP_ADAPTER_INFO& r, IP_ADDR_STRING*& spare) {
  r.ComboIndex = a.link.index;
  CopyText(r.AdapterName, sizeof r.AdapterName, a.link.name);
  // The name is the one the platform matches, byte for byte; the
  // description only the program shows.
  CopyText(r.Description, sizeof r.Description, ShowableText(a.description));
  r.AddressLength = static_cast<UINT>(std::min<size_t>(a.link.hardwareLength, MAX_ADAPTER_ADDRESS_LENGTH));
  std::memcpy(r.Address, a.link.hardware.data(), r.AddressLength);
  r.Index = a.link.index;
  r.Type = a.type;
  r.DhcpEnabled = a.dhcp.state == LeaseState::kNotManaged ? 0 : 1;
  // Without an address or a gateway the platform lists 0.0.0.0.
  SetAddress(r.IpAddressList, 0);
  FormatAddress(0, r.IpAddressList.IpMask);
  SetAddress(r.GatewayList, 0);
  r.CurrentIpAddress = FillList(r.IpAddressList, LastOfAll(a.addresses, PrimaryAddress(a)), spare,
                                [](IP_ADDR_STRING& e, const Address& addr) {
                                  SetAddress(e, addr.address);
                                  FormatAddress(core::PrefixMask(addr.prefix), e.IpMask);
                                });
  FillList(r.GatewayList, LastOfAll(a.gateways, PreferredGateway(a.gateways)), spare,
           [](IP_ADDR_STRING& e, const Gateway& g) { SetAddress(e, g.address); });
  // In every state but kHeld the lease fields keep their initial values, even where DhcpEnabled is
  // 1.
  if (a.dhcp.state != LeaseState::kHeld) return;
  const Lease& lease = a.dhcp.lease;
  if (lease.server != 0) SetAddress(r.DhcpServer, lease.server);
  r.HaveWins = lease.wins.empty() ? FALSE : TRUE;
  if (lease.wins.size() > 0) SetAddress(r.PrimaryWinsServer, lease.wins[0]);
  if (lease.wins.size() > 1) SetAddress(r.SecondaryWinsServer, lease.wins[1]);
  r.LeaseObtained = ClampLeaseTime(lease.obtained);
  // An infinite lease expires at the largest time the record holds.
  r.LeaseExpires = NeverEnds(lease) ? std::numeric_limits<LEASETIME>::max() : ClampLeaseTime(lease.expires);
}

}  // namespace

void CopyText(char* out, size_t capacity, std::string_view text) {
  if (capacity == 0) return;
  // One byte is kept for the terminator: with capacity 4, "eth10" becomes "eth".
  const size_t n = std::min(capacity - 1, text.size());
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

std::string ShowableText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    // Outside texts are printable ASCII for the most part.
    if (const auto b = static_cast<unsigned char>(utf8[at]); b >= 0x20 && b < 0x7F) {
      out += utf8[at++];
      continue;
    }
    // The bytes C3 A9 become the single byte E9, E2 82 AC (U+20AC) becomes one "?", and a stray FF
    // becomes "?" too.
    const auto [c, length] = core::Utf8At(utf8, at);
    if (length == 0 || c > 0xFF)
      out += '?';
    else
      out += static_cast<char>(core::IsControlCharacter(c) ? core::kControlPlaceholder : c);
    // A malformed byte still advances by one, so the loop ends and decoding resumes at the next
    // byte.
    at += length > 0 ? length : 1;
  }
  return out;
}

void FormatAddress(uint32_t address, IP_ADDRESS_STRING& out) {
  static_assert(sizeof out.String == sizeof core::DottedQuadText::text);
  std::memcpy(out.String, core::DottedQuad(address).text, sizeof out.String);
}

LEASETIME ClampLeaseTime(int64_t seconds) {
  return static_cast<LEASETIME>(std::clamp<int64_t>(seconds, std::numeric_limits<LEASETIME>::min(),
                                                    std::numeric_limits<LEASETIME>::max()));
}

// Must count exactly what FillList takes from the spare entries; reordering a chain in LastOfAll
// does not change its length.
size_t AdapterRecordsSize(const std::vector<Adapter>& adapters) {
  size_t entries = 0;
  for (const Adapter& a : adapters) entries += Extra(a.addresses.size()) + Extra(a.gateways.size());
  return adapters.size() * sizeof(IP_ADAPTER_INFO) + entries * sizeof(IP_ADDR_STRING);
}

void WriteAdapterRecords(const std::vector<Adapter>& adapters, void* buffer) {
  auto* records = static_cast<IP_ADAPTER_INFO*>(buffer);
  // The records contain IP_ADDR_STRING members, so the end of their array is suitably aligned for
  // these entries.
  auto* spare = reinterpret_cast<IP_ADDR_STRING*>(records + adapters.size());
  for (size_t i = 0; i < adapters.size(); ++i) {
    IP_ADAPTER_INFO& r = *new (&records[i]) IP_ADAPTER_INFO{};
    WriteOne(adapters[i], r, spare);
    r.Next = i + 1 < adapters.size() ? &records[i + 1] : nullptr;
  }
}

}  // namespace dev::net
