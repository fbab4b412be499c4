// Laying what device/net knows into the platform's records, inside the
// caller's buffer: every chain pointer points into that same buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "device/net/adapters.h"
#include "platform/iphelper.h"

namespace dev::net {

// Copies at most capacity - 1 bytes and a terminating zero.
void CopyText(char* out, size_t capacity, std::string_view text);

// Dotted decimal of a network-order address.
void FormatAddress(uint32_t address, IP_ADDRESS_STRING& out);

// A time in seconds since 1970, held in a signed 32-bit count: clamped,
// never wrapped.
LEASETIME ClampLeaseTime(int64_t seconds);

// Bytes the adapter records need: one record each and one entry for every
// address and gateway past an adapter's first.
size_t AdapterRecordsSize(const std::vector<Adapter>& adapters);

// Writes the chain into a buffer of at least AdapterRecordsSize bytes.
void WriteAdapterRecords(const std::vector<Adapter>& adapters, void* buffer);

}  // namespace dev::net
