// Laying what device/net knows into the platform's records, inside the
// caller's buffer: every chain pointer points into that same buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "device/net/adapter.h"
#include "platform/iphelper.h"

namespace dev::net {

// Copies at most capacity - 1 bytes and a terminating zero.
void CopyText(char* out, size_t capacity, std::string_view text);

// Text from outside (a link's description, the host name, the domain) as
// the program shows it, one character a byte: UTF-8 decoded; a control
// character as the screen's stand-in for one (U+00B7), so that no outside
// byte lays out the program's text, as a line break in a host name would
// make a line of the report; every character past U+00FF and every byte
// that is not UTF-8 as "?".
std::string ShowableText(std::string_view utf8);

// Dotted decimal of a network-order address.
void FormatAddress(uint32_t address, IP_ADDRESS_STRING& out);

// A time in seconds since 1970, held in a signed 32-bit count: clamped,
// never wrapped.
LEASETIME ClampLeaseTime(int64_t seconds);

// Fills a chain of entries whose first lives in the record; the others are
// taken in turn from the spare entries at *spare, inside the same buffer.
// Returns the last entry.
template <typename T, typename Fill>
IP_ADDR_STRING* FillList(IP_ADDR_STRING& first, const std::vector<T>& items, IP_ADDR_STRING*& spare, Fill fill) {
  IP_ADDR_STRING* at = &first;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      at->Next = new (spare++) IP_ADDR_STRING{};
      at = at->Next;
    }
    fill(*at, items[i]);
  }
  return at;
}

// Bytes the adapter records need: one record each and one entry for every
// address and gateway past an adapter's first.
size_t AdapterRecordsSize(const std::vector<Adapter>& adapters);

// Writes the chain into a buffer of at least AdapterRecordsSize bytes.
void WriteAdapterRecords(const std::vector<Adapter>& adapters, void* buffer);

}  // namespace dev::net
