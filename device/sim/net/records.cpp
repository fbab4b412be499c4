/*
 * Writes text fields and address chains into a buffer; the caller must already have sized it, with
 * one spare record per link after the first, and zeroed it.
 */
#include "device/sim/net/records.h"

#include <cstring>

namespace dev::sim {

void CopyText(char* field, std::size_t size, const std::string& text) {
  std::size_t count = text.size() < size ? text.size() : size;
  std::memcpy(field, text.data(), count);
  if (count < size) field[count] = 0;
}

std::vector<AddressPair> WithoutMasks(const std::vector<std::string>& addresses) {
  std::vector<AddressPair> pairs;
  for (const std::string& a : addresses) pairs.push_back({a, ""});
  return pairs;
}

void SpareLinks::WriteChain(IP_ADDR_STRING& first, const std::vector<AddressPair>& pairs) {
  IP_ADDR_STRING* link = &first;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) {
      // Next is set only when another pair follows, so the last link keeps the null left by the
      // zeroing.
      link->Next = Take();
      link = link->Next;
    }
    CopyText(link->IpAddress.String, pairs[i].address);
    CopyText(link->IpMask.String, pairs[i].mask);
  }
}

}  // namespace dev::sim
